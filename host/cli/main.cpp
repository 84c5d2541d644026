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
#include "host/plan/modes.h"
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

// MODE's help, from the mode table.
std::wstring ModeHelp() {
    std::wstring text = L"MODE, for this run only (the saved choice is left alone), in any case:\n";
    for (const ModeInfo& info : kModes) {
        const std::wstring name = ModeName(info.mode);
        text += L"  " + name + std::wstring(9 - name.size(), L' ') + ModeDescription(info.mode) + L"\n";
    }
    return text + L"  0-" + std::to_wstring(kModeCount - 1) +
           L"      the same, by number\n"
           L"  all      all six, into NAME." +
           ModeName(kModes[0].mode) + L".EXT ... NAME." + ModeName(kModes[kModeCount - 1].mode) +
           L".EXT\n"
           L"Without --mode, a run uses the mode saved by the options dialog, or " + ModeName(kModes[0].mode) +
           L".\n";
}

// After the formats' names and extensions, which the format table gives.
const wchar_t kHelpAfterFormats[] =
    L"JPEG loses detail: quality 95 with 4:4:4 chroma, or a line when the\n"
    L"platform's encoder writes otherwise. Transparency is kept where the output\n"
    L"format holds it; images with 16 bits a channel are rounded to 8. A file cut\n"
    L"short or damaged in its structure is refused before it is decoded. The\n"
    L"resolution (where the input declares one), an RGB ICC profile and EXIF\n"
    L"(orientation too) go into PNG and JPEG, the profile and the orientation into\n"
    L"TIFF; a profile of another colour space is dropped, as the pixels written are\n"
    L"RGB, and a line names what an output does not carry. Of several frames or\n"
    L"pages only the first is converted, and the host says so. OUT is written\n"
    L"under a temporary name and renamed when complete: a failed or interrupted\n"
    L"(Ctrl-C, status 130) run leaves OUT as it was.\n"
    L"\n"
    L"Every output is worked out before anything is written. A run writes nothing\n"
    L"when an output would be one of its inputs or two outputs the same file\n"
    L"(compared as files: short names, links and case count), when an output is a\n"
    L"reserved device name (NUL, COM1, ...), or when it would replace a file it may\n"
    L"not replace. A refused command line gets one line and status 2.\n";

std::wstring HelpText() {
    std::wstring text = UsageText() + L"\n";
    for (const CommandInfo& command : kCommands) {
        constexpr size_t kColumn = 11;  // where a command's help begins
        const std::wstring name = command.name;
        text += name + std::wstring(kColumn - name.size(), L' ') +
                Wrapped(command.help, kHelpWidth - kColumn, std::wstring(kColumn, L' '));
    }
    return text + L"\n" + ModeHelp() + L"\n" + OptionHelp() + L"\nReads " + NameList(false, L" and ") + L"; writes " +
           NameList(true, L" and ") + L", by OUT's\nextension: " + ExtensionList(true) + L".\n" + kHelpAfterFormats;
}

int Main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.push_back(argv[i]);
    LocalFree(argv);
    if (arguments.empty()) {
        PrintError(UsageText());
        return 2;
    }
    CommandLine line;
    std::wstring error;
    if (!ParseCommandLine(arguments, &line, &error)) {
        PrintDiagnostic({L"", error + L"; see " QUARVELTON_HOST_NAME L" --help"});
        return 2;
    }
    for (const std::wstring& warning : line.warnings) {
        PrintDiagnostic({L"", warning, Severity::Warning}, line.Given(OptionId::Quiet));
    }
    if (line.help) {
        PrintOut(HelpText());
        return 0;
    }
    if (line.version) {
        PrintOut(L"" QUARVELTON_HOST_NAME L" " QUARVELTON_VERSION_STRING L"\n");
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
        PrintDiagnostic({L"", L"out of memory"});
        return 1;
    } catch (const std::exception& failure) {
        PrintDiagnostic({L"", L"unexpected failure: " + Widen(failure.what(), CP_ACP)});
        return 1;
    }
}
