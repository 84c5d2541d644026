// quarvelton-host: a small host for the filter module. It speaks the module's
// host contract and nothing more: title, options dialog, row-by-row run.
// See Usage below, or run it with --help.
#include <windows.h>
#include <shellapi.h>
#include <errno.h>
#include <stdio.h>
#include <stdint.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "host/batch_run.h"
#include "host/conversion.h"
#include "host/filter_module.h"
#include "host/input_files.h"
#include "host/interruption.h"
#include "host/paths.h"
#include "host/progress_line.h"
#include "host/run_plan.h"
#include "host/settings_directory.h"
#include "host/text.h"
#include "host/wic_image.h"
#include "host/worker_pool.h"
#include "resources/version.h"
#include "settings/settings_file.h"

namespace {

// Which mode a run applies: the one the options dialog saved, one named
// for this run only, or all six.
struct ModeChoice {
    enum class Kind { Saved, One, All } kind = Kind::Saved;
    ExtractMode mode = Red;  // for One
};

// The largest image a run takes unless --max-pixels says otherwise: 2^28
// pixels (16384 x 16384), about 1 GiB as 32-bit pixels, which a 32-bit
// process can still hold.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// The pixels a run holds at once, decoded and filtered, in MiB: enough for
// the six views of a 4096 x 4096 image, or many photos in flight, and well
// inside a 32-bit process.
constexpr uint64_t kDefaultMemoryMiB = 512;

// More workers than this gain nothing and cost a 32-bit process its address space.
constexpr int kMostJobs = 64;

const wchar_t kUsage[] =
    L"usage: quarvelton-host run IN OUT [--mode MODE] [--dir DIR] [--module DLL] [--max-pixels N] [--quiet]\n"
    L"       quarvelton-host run IN... --out-dir DIR [--recursive] [--overwrite] [--jobs N] [--memory MIB]\n"
    L"                           [--mode MODE] [--dir DIR] [--module DLL] [--max-pixels N] [--quiet]\n"
    L"       quarvelton-host options [--dir DIR] [--module DLL]\n"
    L"       quarvelton-host title [--raw] [--module DLL]\n"
    L"       quarvelton-host --help | --version\n";

const wchar_t kHelp[] =
    L"\n"
    L"run        filters IN into OUT, or each IN into DIR, with the module.\n"
    L"options    opens the module's options dialog, which saves the mode chosen with OK.\n"
    L"title      prints the module's title; --raw prints its code page 932 bytes as they are.\n"
    L"\n"
    L"MODE, for this run only (the saved choice is left alone):\n"
    L"  red      the red light, as a monochrome image toned in red\n"
    L"  green    the green light, toned in green\n"
    L"  blue     the blue light, toned in blue\n"
    L"  cyan     the cyan ink alone, printed on white (full cyan prints sky blue)\n"
    L"  magenta  the magenta ink alone, printed on white (full magenta prints pink)\n"
    L"  yellow   the yellow ink alone, printed on white\n"
    L"  0-5      the same, by number\n"
    L"  all      all six, into NAME.red.EXT ... NAME.yellow.EXT\n"
    L"Without --mode a run uses the mode saved by the options dialog (red when none is).\n"
    L"\n"
    L"--out-dir DIR  writes each IN to DIR as NAME.EXT: the input's format where it can be\n"
    L"               written, PNG otherwise. A file that fails is reported and the others go on.\n"
    L"               IN may be a pattern (*.png, photo?.jpg), expanded and sorted here; @LIST,\n"
    L"               a UTF-8 file of one path a line; or a folder, for the images in it.\n"
    L"--recursive    takes the folders below a folder IN too, into the same subfolders of DIR.\n"
    L"--quiet        prints no \"wrote\" lines and no progress; failures and warnings still go\n"
    L"               to stderr. (On a console a run shows its progress on one line.)\n"
    L"--overwrite    lets a batch (--out-dir, --mode all) replace files that exist; without it\n"
    L"               a batch replaces none. run IN OUT replaces an existing OUT, never a read-only one.\n"
    L"--jobs N       decodes and encodes N files at once on worker threads (default: one a\n"
    L"               logical processor, at most 64). The module is called on one thread, one\n"
    L"               pass at a time; outputs and lines are the same whatever N is.\n"
    L"--memory MIB   the pixels held at once, decoded and filtered (default 512). A file is\n"
    L"               started only when its pixels fit beside those held; one larger than this\n"
    L"               is converted alone, row by row as it is encoded.\n"
    L"--max-pixels N refuses images of more than N pixels (default 268435456, 16384 x 16384).\n"
    L"--dir DIR      the settings directory the module keeps its mode in\n"
    L"               (default: quarvelton-settings beside this program).\n"
    L"--module DLL   the filter module (default: quarvelton.dll beside this program).\n"
    L"\n";

// After the formats' names and extensions, which the format table gives.
const wchar_t kHelpAfterFormats[] =
    L"JPEG loses detail: quality 95 with 4:4:4 chroma, or a line when the platform's\n"
    L"encoder writes otherwise. Transparency is kept where the output format holds it;\n"
    L"images with 16 bits a channel are rounded to 8. A file cut short or damaged in\n"
    L"its structure is refused before it is decoded. The resolution (where the input\n"
    L"declares one), an RGB ICC profile and EXIF (orientation too) go into PNG and\n"
    L"JPEG, the profile and the orientation into TIFF; a profile of another colour\n"
    L"space is dropped, as the pixels written are RGB, and a line names what an output\n"
    L"does not carry. Of several frames or pages only the first is converted, and the\n"
    L"host says so. OUT is written under a temporary name and renamed when complete: a\n"
    L"failed or interrupted (Ctrl-C, status 130) run leaves OUT as it was.\n"
    L"\n"
    L"Every output is worked out before anything is written. A run writes nothing when an\n"
    L"output would be one of its inputs or two outputs the same file (compared as files:\n"
    L"short names, links and case count), when an output is a reserved device name (NUL,\n"
    L"COM1, ...), or when it would replace a file it may not replace.\n";

struct Options {
    std::wstring command;
    std::vector<std::wstring> files;
    std::wstring module, directory, outDirectory;
    ModeChoice mode;
    bool raw = false, help = false, version = false, overwrite = false, recursive = false, quiet = false;
    uint64_t maxPixels = kDefaultMaxPixels;
    uint64_t memoryMiB = kDefaultMemoryMiB;
    int jobs = 0;  // 0: one a logical processor
};

// A whole number from `low` to `high`; false for anything else.
bool ParseNumber(const std::wstring& text, uint64_t low, uint64_t high, uint64_t* value) {
    wchar_t* end = nullptr;
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
    errno = 0;
    *value = wcstoull(text.c_str(), &end, 10);
    return errno == 0 && *end == L'\0' && *value >= low && *value <= high;
}

void Fail(const std::wstring& message) { PrintError(L"quarvelton-host: " + message + L"\n"); }

std::wstring HostDirectory() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return FolderOf(path);
}

bool ParseMode(const std::wstring& text, ModeChoice* mode) {
    if (text == L"all") {
        mode->kind = ModeChoice::Kind::All;
        return true;
    }
    for (const ModeInfo& info : kModes) {
        if (text == ModeName(info.mode) || text == std::to_wstring(info.mode)) {
            *mode = {ModeChoice::Kind::One, info.mode};
            return true;
        }
    }
    return false;
}

bool ParseArguments(const std::vector<std::wstring>& arguments, Options* options, std::wstring* error) {
    if (arguments.empty()) {
        *error = L"no command";
        return false;
    }
    options->command = arguments[0];
    if (options->command == L"--help" || options->command == L"-h" || options->command == L"help") {
        options->help = true;
        return true;
    }
    if (options->command == L"--version") {
        options->version = true;
        return true;
    }
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (argument == L"--help" || argument == L"-h") {
            options->help = true;
            return true;
        }
        const bool takesValue = argument == L"--module" || argument == L"--dir" || argument == L"--mode" ||
                                argument == L"--out-dir" || argument == L"--max-pixels" || argument == L"--jobs" ||
                                argument == L"--memory";
        if (takesValue && i + 1 == arguments.size()) {
            *error = argument + L" needs a value";
            return false;
        }
        if (argument == L"--overwrite") {
            options->overwrite = true;
        } else if (argument == L"--recursive") {
            options->recursive = true;
        } else if (argument == L"--quiet") {
            options->quiet = true;
        } else if (argument == L"--max-pixels") {
            if (!ParseNumber(arguments[++i], 1, UINT64_MAX, &options->maxPixels)) {
                *error = L"--max-pixels needs a positive whole number, not " + arguments[i];
                return false;
            }
        } else if (argument == L"--memory") {
            if (!ParseNumber(arguments[++i], 1, uint64_t{1} << 20, &options->memoryMiB)) {
                *error = L"--memory needs a whole number of MiB from 1, not " + arguments[i];
                return false;
            }
        } else if (argument == L"--jobs") {
            uint64_t jobs = 0;
            if (!ParseNumber(arguments[++i], 1, kMostJobs, &jobs)) {
                *error = L"--jobs needs a whole number from 1 to " + std::to_wstring(kMostJobs) + L", not " +
                         arguments[i];
                return false;
            }
            options->jobs = static_cast<int>(jobs);
        } else if (argument == L"--module") {
            options->module = arguments[++i];
        } else if (argument == L"--dir") {
            options->directory = arguments[++i];
        } else if (argument == L"--out-dir") {
            options->outDirectory = arguments[++i];
        } else if (argument == L"--mode") {
            if (!ParseMode(arguments[++i], &options->mode)) {
                *error = L"unknown mode " + arguments[i] + L" (see --help)";
                return false;
            }
        } else if (argument == L"--raw") {
            options->raw = true;
        } else if (argument.size() > 1 && argument[0] == L'-') {
            *error = L"unknown option " + argument;
            return false;
        } else {
            options->files.push_back(argument);
        }
    }
    const std::wstring& command = options->command;
    if (command != L"run" && command != L"options" && command != L"title") {
        *error = L"unknown command " + command;
        return false;
    }
    if (command == L"run") {
        if (options->outDirectory.empty() ? options->files.size() != 2 : options->files.empty()) {
            *error = options->outDirectory.empty() ? L"run needs IN and OUT, or IN... and --out-dir DIR"
                                                   : L"run needs at least one IN";
            return false;
        }
    } else if (!options->files.empty()) {
        *error = command + L" takes no file";
        return false;
    }
    if (options->mode.kind != ModeChoice::Kind::Saved && command != L"run") {
        *error = L"--mode belongs to run";
        return false;
    }
    if (options->recursive && options->outDirectory.empty()) {
        *error = L"--recursive belongs to run IN... --out-dir DIR";
        return false;
    }
    if (options->raw && command != L"title") {
        *error = L"--raw belongs to title";
        return false;
    }
    if (options->jobs == 0) options->jobs = std::min(LogicalProcessors(), kMostJobs);
    if (options->module.empty()) options->module = HostDirectory() + L"quarvelton.dll";
    if (options->directory.empty()) options->directory = HostDirectory() + L"quarvelton-settings";
    return true;
}

// The title as text, and the two values the module reports with it.
std::wstring TitleLine(const FilterModule& module) {
    const FilterTitle title = GetFilterTitle(module);
    return Widen(title.bytes, 932) + L" (" + std::to_wstring(title.a) + L", " + std::to_wstring(title.b) + L")";
}

// Where a run of `input` goes; with `view`, the name of that view of --mode all.
std::wstring OutputPath(const Options& options, const InputFile& input, std::optional<ExtractMode> view = {}) {
    const std::wstring& in = input.path;
    std::wstring out;
    if (options.outDirectory.empty()) {
        out = options.files[1];
    } else {
        const std::wstring name = FileNameOf(in);
        const FormatInfo* format = FormatOfName(name);
        const size_t dot = ExtensionStart(name);
        const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
        out = options.outDirectory;
        // In the folder's own style of separator, so that a name is shown one way.
        const bool forward = out.find(L'/') != std::wstring::npos && out.find(L'\\') == std::wstring::npos;
        if (out.back() != L'\\' && out.back() != L'/') out += forward ? L'/' : L'\\';
        std::wstring subfolder = input.subfolder;
        if (forward) std::replace(subfolder.begin(), subfolder.end(), L'\\', L'/');
        // The input's format where it can be written (under its usual extension), PNG otherwise.
        out += subfolder + stem + (format != nullptr && format->writable ? format : &InfoOf(ImageFormat::Png))->extensions[0];
    }
    if (!view) return out;
    // Each view of --mode all: NAME.red.EXT and so on (NAME.red when there is no extension).
    const std::wstring suffix = L"." + ModeName(*view);
    const size_t dot = ExtensionStart(out);
    if (dot == std::wstring::npos) return out + suffix;
    return out.substr(0, dot) + suffix + out.substr(dot);
}

// Every output of the run, in the order they are written.
RunPlan PlanRun(const Options& options, const std::vector<InputFile>& inputs) {
    RunPlan plan;
    plan.batch = !options.outDirectory.empty() || options.mode.kind == ModeChoice::Kind::All;
    plan.overwrite = options.overwrite;
    for (const InputFile& in : inputs) {
        switch (options.mode.kind) {
            case ModeChoice::Kind::All:
                for (const ModeInfo& info : kModes) {
                    plan.outputs.push_back({in.path, OutputPath(options, in, info.mode), info.mode});
                }
                break;
            case ModeChoice::Kind::One:
                plan.outputs.push_back({in.path, OutputPath(options, in), options.mode.mode});
                break;
            case ModeChoice::Kind::Saved: plan.outputs.push_back({in.path, OutputPath(options, in), std::nullopt}); break;
        }
    }
    return plan;
}

int Run(const Options& options) {
    std::wstring error;
    // A batch's inputs as the user named them: patterns, lists and folders
    // expanded; `run IN OUT` takes IN as it is.
    std::vector<InputFile> inputs;
    std::vector<std::wstring> skipped;
    if (options.outDirectory.empty()) {
        inputs.push_back({options.files[0], L""});
    } else if (!ExpandInputs(options.files, options.recursive, &inputs, &skipped, &error)) {
        Fail(error);
        return 1;
    }
    for (const std::wstring& name : skipped) Fail(name + L": skipped: not an image format the host reads");
    if (!options.outDirectory.empty() && inputs.empty()) {
        Fail(L"no images to convert in " + options.files[0]);
        return 1;
    }
    RunPlan plan = PlanRun(options, inputs);
    const std::vector<std::wstring> clashes = CheckPlan(&plan);
    if (!clashes.empty()) {
        for (const std::wstring& clash : clashes) Fail(clash);
        Fail(L"nothing was written");
        return 1;
    }
    FilterModule module;
    if (!LoadFilterModule(options.module, false, &module, &error)) {
        Fail(error);
        return 1;
    }
    if (!options.outDirectory.empty() && !EnsureDirectory(options.outDirectory, &error)) {
        Fail(error);
        return 1;
    }
    // --mode gives the module a settings directory of this run's own, so
    // parallel runs never meet and the saved choice is left alone. Without
    // it the saved one is only read: a missing folder or file means red.
    SettingsDirectory settings;
    const bool ownSettings = options.mode.kind != ModeChoice::Kind::Saved;
    if (!(ownSettings ? CreatePrivateSettingsDirectory(&settings, &error)
                      : OpenSettingsDirectory(options.directory, false, &settings, &error))) {
        Fail(error);
        return 1;
    }
    EnableProgress(options.quiet);
    BatchOptions batch;
    batch.module = &module;
    batch.settings = &settings;
    batch.maxPixels = options.maxPixels;
    batch.memoryBytes = options.memoryMiB << 20;
    batch.jobs = options.jobs;
    batch.quiet = options.quiet;
    const int failures = ConvertAll(plan.outputs, batch);
    if (ownSettings) RemovePrivateSettingsDirectory(settings);
    if (Interrupted()) {
        Fail(L"interrupted: the outputs being written were removed, and those already written are kept");
        CleanupDone();
        return kInterruptedStatus;
    }
    if (failures > 0 && plan.outputs.size() > 1) {
        Fail(std::to_wstring(failures) + L" of the outputs could not be written");
    }
    return failures == 0 ? 0 : 1;
}

// Whether the module's dialog really opened: without a usable display the
// dialog box call fails, and the module says nothing of it. A dialog that
// opens gets WM_INITDIALOG.
int DialogsOpened = 0;

LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_INITDIALOG) ++DialogsOpened;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The mode the settings file now holds, read as the module reads it.
std::wstring ModeDescription(const SettingsDirectory& settings) {
    if (GetFileAttributesW((settings.wide + Widen(kSettingsFileName, CP_ACP)).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return L"red (0, no settings file)";
    }
    // A file with no integer gives back the mode in force, whatever it is.
    const ExtractMode mode = LoadSettings(settings.ansi.c_str(), Red);
    if (mode != LoadSettings(settings.ansi.c_str(), Green)) return L"unchanged (the settings file holds no number)";
    return (IsKnownMode(mode) ? ModeName(mode) : L"none") + L" (" + std::to_wstring(mode) + L")";
}

int ShowOptions(const Options& options) {
    std::wstring error;
    FilterModule module;
    SettingsDirectory settings;
    if (!LoadFilterModule(options.module, true, &module, &error) ||
        !OpenSettingsDirectory(options.directory, true, &settings, &error)) {
        Fail(error);
        return 1;
    }
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMessages, nullptr, GetCurrentThreadId());
    module.option(GetConsoleWindow(), settings.ansi.c_str());
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    if (hook != nullptr && DialogsOpened == 0) {
        Fail(L"the module's dialog could not be shown: no usable display");
        return 1;
    }
    PrintOut(L"mode: " + ModeDescription(settings) + L"\n");
    return 0;
}

int ShowTitle(const Options& options) {
    std::wstring error;
    FilterModule module;
    if (!LoadFilterModule(options.module, false, &module, &error)) {
        Fail(error);
        return 1;
    }
    if (options.raw) {
        const std::string bytes = GetFilterTitle(module).bytes;
        PrintOutRaw(std::string(bytes.c_str(), bytes.size() + 1));  // with its terminator, as the module gives it
    } else {
        PrintOut(TitleLine(module) + L"\n");
    }
    return 0;
}

int Main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.push_back(argv[i]);
    LocalFree(argv);
    Options options;
    std::wstring error;
    if (!ParseArguments(arguments, &options, &error)) {
        PrintError(L"quarvelton-host: " + error + L"\n" + kUsage);
        return 2;
    }
    if (options.help) {
        PrintOut(std::wstring(kUsage) + kHelp + L"Reads " + NameList(false, L" and ") + L"; writes " +
                 NameList(true, L" and ") + L", by OUT's\nextension: " + ExtensionList(true) + L".\n" +
                 kHelpAfterFormats);
        return 0;
    }
    if (options.version) {
        PrintOut(L"quarvelton-host " QUARVELTON_VERSION_STRING L"\n");
        return 0;
    }
    if (options.command == L"run") {
        // The multithreaded apartment, as the workers: an image decoded on
        // one thread is filtered on this one and encoded on another.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        WatchForInterruption();
        return Run(options);
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (options.command == L"options") return ShowOptions(options);
    return ShowTitle(options);
}

// DLLs the host or the platform loads by name come from System32 and the
// host's own folder only, never from the current folder or PATH, where a
// planted DLL could wait. SetDefaultDllDirectories arrived with an update of
// Windows 7; before it, SetDllDirectoryW(L"") takes the current folder out.
void HardenDllSearch() {
    using SetDefault = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefault>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) SetDllDirectoryW(L"");
}

}  // namespace

int main() {
    HardenDllSearch();
    try {
        return Main();
    } catch (const std::bad_alloc&) {
        Fail(L"out of memory");
        return 1;
    } catch (const std::exception& failure) {
        Fail(L"unexpected failure: " + Widen(failure.what(), CP_ACP));
        return 1;
    }
}
