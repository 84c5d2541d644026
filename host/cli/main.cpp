// quarvelton-host: a small host for the filter module. It speaks the module's
// host contract and nothing more: title, options dialog, row-by-row run.
// Run it with --help; the commands and options are tables in
// host/cli/option_table.h, the commands themselves in host/cli/commands.cpp.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/cli/help_text.h"
#include "host/system/interruption.h"
#include "host/system/process.h"
#include "host/system/report.h"
#include "host/system/text.h"

namespace {

int RunCommandOf(const CommandLine& line) {
    switch (line.command->id) {
        case CommandId::Run: return RunCommand(line);
        case CommandId::Options: return OptionsCommand(line);
        case CommandId::Title: return TitleCommand(line);
        case CommandId::Help: PrintOut(HelpText()); return 0;
        case CommandId::Version: PrintOut(VersionText()); return 0;
    }
    return 2;
}

int Main() {
    const std::vector<std::wstring> arguments = ProcessArguments();
    if (arguments.empty()) {
        PrintError(UsageText());
        return 2;
    }
    CommandLine line;
    std::wstring error;
    if (!ParseCommandLine(arguments, &line, &error)) {
        PrintDiagnostic({L"", Refusal(error)});
        return 2;
    }
    for (const std::wstring& warning : line.warnings) {
        PrintDiagnostic({L"", warning, Severity::Warning}, line.Given(OptionId::Quiet));
    }
    PrepareThread(line.command->workers);
    if (line.command->workers) WatchForInterruption();
    return RunCommandOf(line);
}

}  // namespace

int main() {
    try {
        return Main();
    } catch (const std::bad_alloc&) {
        PrintDiagnostic({L"", L"out of memory"});
        return 1;
    } catch (const std::exception& failure) {
        PrintDiagnostic({L"", L"unexpected failure: " + Widen(failure.what(), kSystemCodePage)});
        return 1;
    }
}
