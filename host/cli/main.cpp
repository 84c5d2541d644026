// quarvelton-host: a small host for the filter module. It speaks the module's
// host contract and nothing more: title, options dialog, row-by-row run.
// Run it with --help; the commands and options are tables in
// host/cli/option_table.h, the commands themselves in host/cli/commands.cpp.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/format/image_format.h"
#include "host/system/interruption.h"
#include "host/system/report.h"
#include "host/system/text.h"
#include "resources/version.h"

namespace {

struct CommandInfo {
    const wchar_t* name;
    // The multithreaded apartment for run, as its workers: an image decoded
    // on one thread is filtered on the main one and encoded on another. The
    // dialog wants a single-threaded one.
    DWORD apartment;
    int (*handler)(const CommandLine&);
    const wchar_t* help;
};

const CommandInfo kCommands[] = {
    {L"run", COINIT_MULTITHREADED, RunCommand, L"filters IN into OUT, or each IN into DIR, with the module."},
    {L"options", COINIT_APARTMENTTHREADED, OptionsCommand,
     L"opens the module's options dialog, which saves the mode chosen with OK."},
    {L"title", COINIT_APARTMENTTHREADED, TitleCommand,
     L"prints the module's title; --raw prints its code page 932 bytes as they are."},
};

const wchar_t kModeHelp[] =
    L"MODE, for this run only (the saved choice is left alone), in any case:\n"
    L"  red      the red light, as a monochrome image toned in red\n"
    L"  green    the green light, toned in green\n"
    L"  blue     the blue light, toned in blue\n"
    L"  cyan     the cyan ink alone, printed on white (full cyan prints sky blue)\n"
    L"  magenta  the magenta ink alone, printed on white (full magenta prints pink)\n"
    L"  yellow   the yellow ink alone, printed on white\n"
    L"  0-5      the same, by number\n"
    L"  all      all six, into NAME.red.EXT ... NAME.yellow.EXT\n"
    L"Without --mode a run uses the mode saved by the options dialog (red when none is).\n";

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

std::wstring HelpText() {
    std::wstring text = UsageText() + L"\n";
    for (const CommandInfo& command : kCommands) {
        std::wstring name = command.name;
        text += name + std::wstring(11 - name.size(), L' ') + command.help + L"\n";
    }
    return text + L"\n" + kModeHelp + L"\n" + OptionHelp() + L"\nReads " + NameList(false, L" and ") + L"; writes " +
           NameList(true, L" and ") + L", by OUT's\nextension: " + ExtensionList(true) + L".\n" + kHelpAfterFormats;
}

int Main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.push_back(argv[i]);
    LocalFree(argv);
    CommandLine line;
    std::wstring error;
    if (!ParseCommandLine(arguments, &line, &error)) {
        PrintError(FailureLine({L"", error}) + UsageText());
        return 2;
    }
    if (line.help) {
        PrintOut(HelpText());
        return 0;
    }
    if (line.version) {
        PrintOut(L"quarvelton-host " QUARVELTON_VERSION_STRING L"\n");
        return 0;
    }
    for (const CommandInfo& command : kCommands) {
        if (arguments[0] != command.name) continue;
        CoInitializeEx(nullptr, command.apartment);
        if (command.apartment == COINIT_MULTITHREADED) WatchForInterruption();
        return command.handler(line);
    }
    return 2;  // the command line's table knows no other command
}

}  // namespace

int main() {
    try {
        return Main();
    } catch (const std::bad_alloc&) {
        PrintFailure({L"", L"out of memory"});
        return 1;
    } catch (const std::exception& failure) {
        PrintFailure({L"", L"unexpected failure: " + Widen(failure.what(), CP_ACP)});
        return 1;
    }
}
