// quarvelton-host: a small host for the filter module. It speaks the module's
// host contract and nothing more: title, options dialog, row-by-row run.
//
//   quarvelton-host run IN OUT [--module DLL] [--dir DIR] [--mode NAME|0-5]
//   quarvelton-host options [--module DLL] [--dir DIR]
//   quarvelton-host title [--module DLL]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "host/console.h"
#include "host/filter_module.h"
#include "host/image_file.h"
#include "host/row_transfer.h"
#include "settings/settings_file.h"

namespace {

const char kUsage[] =
    "usage: quarvelton-host run IN OUT [--module DLL] [--dir DIR] [--mode red|green|blue|cyan|magenta|yellow|0-5]\n"
    "       quarvelton-host options [--module DLL] [--dir DIR]\n"
    "       quarvelton-host title [--module DLL]\n";

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string module;
    std::string directory;
    int mode = -1;  // none given
};

int Fail(const std::string& message) {
    PrintError("quarvelton-host: " + message + "\n");
    return 1;
}

std::string HostDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/") + 1);
}

bool ParseMode(const std::string& text, int* mode) {
    for (const ModeInfo& info : kModes) {
        if (text == info.name || text == std::to_string(info.mode)) {
            *mode = info.mode;
            return true;
        }
    }
    return false;
}

bool ParseArguments(int argc, char** argv, Options* options, std::string* error) {
    if (argc < 2) {
        *error = "no command";
        return false;
    }
    options->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue = argument == "--module" || argument == "--dir" || argument == "--mode";
        if (takesValue && i + 1 == argc) {
            *error = argument + " needs a value";
            return false;
        }
        if (argument == "--module") {
            options->module = argv[++i];
        } else if (argument == "--dir") {
            options->directory = argv[++i];
        } else if (argument == "--mode") {
            if (!ParseMode(argv[++i], &options->mode)) {
                *error = std::string("unknown mode ") + argv[i];
                return false;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument;
            return false;
        } else {
            options->files.push_back(argument);
        }
    }
    const size_t wantedFiles = options->command == "run" ? 2 : 0;
    if (options->command != "run" && options->command != "options" && options->command != "title") {
        *error = "unknown command " + options->command;
        return false;
    }
    if (options->files.size() != wantedFiles) {
        *error = options->command == "run" ? "run needs IN and OUT" : options->command + " takes no file";
        return false;
    }
    if (options->mode >= 0 && options->command != "run") {
        *error = "--mode belongs to run";
        return false;
    }
    if (options->module.empty()) options->module = HostDirectory() + "quarvelton.dll";
    if (options->directory.empty()) options->directory = HostDirectory() + "quarvelton-settings";
    // The module appends its file name directly: the directory must end in a separator.
    const char last = options->directory.back();
    if (last != '\\' && last != '/') options->directory += '\\';
    return true;
}

bool EnsureDirectory(const std::string& directory, std::string* error) {
    if (CreateDirectoryA(directory.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    *error = "cannot create the settings directory " + directory;
    return false;
}

// Writes the settings file with the module's own code, so a run needs no dialog.
bool WriteMode(const std::string& directory, int mode, std::string* error) {
    if (SaveSettings(directory.c_str(), static_cast<ExtractMode>(mode)) == 1) return true;
    *error = "cannot write the settings file " + directory + kSettingsFileName;
    return false;
}

// The mode the settings file now holds, read as the module reads it, for the
// user after the dialog.
std::string ModeDescription(const std::string& directory) {
    if (GetFileAttributesA((directory + kSettingsFileName).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return "red (0, no settings file)";
    }
    // A file with no integer gives back the mode in force, whatever it is.
    const ExtractMode mode = LoadSettings(directory.c_str(), Red);
    if (mode != LoadSettings(directory.c_str(), Green)) return "unchanged (the settings file holds no number)";
    return (IsKnownMode(mode) ? kModes[mode].name : "none") + std::string(" (") + std::to_string(mode) + ")";
}

void PrintTitle(const FilterModule& module) {
    const FilterTitle title = GetFilterTitle(module);
    PrintOut(title.text, 932);
    PrintOut(" (" + std::to_string(title.a) + ", " + std::to_string(title.b) + ")\n");
}

int Run(const Options& options) {
    const std::string& in = options.files[0];
    const std::string& out = options.files[1];
    std::string error;
    if (!CheckOutputFormat(out, &error)) return Fail(error);
    FilterModule module;
    if (!LoadFilterModule(options.module, false, &module, &error)) return Fail(error);
    PrintTitle(module);
    RgbImage image;
    if (!ReadImage(in, &image, &error)) return Fail(error);
    if (!EnsureDirectory(options.directory, &error)) return Fail(error);
    if (options.mode >= 0 && !WriteMode(options.directory, options.mode, &error)) return Fail(error);
    const bool showProgress = image.height >= 256 && ErrorIsConsole();
    if (RunFilterOverImage(module.proc, &image, options.directory.c_str(), showProgress) == 0) {
        return Fail("the module could not filter " + in + " (FilterProc returned 0)");
    }
    if (!WriteImage(out, image, &error)) return Fail(error);
    PrintOut("wrote " + out + "\n");
    return 0;
}

int ShowOptions(const Options& options) {
    std::string error;
    FilterModule module;
    if (!LoadFilterModule(options.module, true, &module, &error)) return Fail(error);
    if (!EnsureDirectory(options.directory, &error)) return Fail(error);
    module.option(GetConsoleWindow(), options.directory.c_str());
    PrintOut("mode: " + ModeDescription(options.directory) + "\n");
    return 0;
}

int ShowTitle(const Options& options) {
    std::string error;
    FilterModule module;
    if (!LoadFilterModule(options.module, false, &module, &error)) return Fail(error);
    PrintTitle(module);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, &options, &error)) {
        PrintError("quarvelton-host: " + error + "\n" + kUsage);
        return 2;
    }
    if (options.command == "run") return Run(options);
    if (options.command == "options") return ShowOptions(options);
    return ShowTitle(options);
}
