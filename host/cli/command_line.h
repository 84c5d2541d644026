// The command line read against the option table: which form it takes, its
// files, and each option's value, checked; the usage lines and the help
// made from the same table.
#ifndef QUARVELTON_HOST_CLI_COMMAND_LINE_H
#define QUARVELTON_HOST_CLI_COMMAND_LINE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/cli/option_table.h"
#include "host/plan/modes.h"

struct CommandLine {
    const CommandInfo* command = nullptr;
    const FormInfo* form = nullptr;
    std::vector<std::wstring> files;
    ModeChoice mode;
    // What was taken but goes unused or counts as less, for a line each.
    std::vector<std::wstring> warnings;

    bool Given(OptionId id) const { return given_[Index(id)]; }
    bool Flag(OptionId id) const { return Given(id); }
    // The number given, its default when none was, at most the option's cap.
    uint64_t Number(OptionId id) const;
    // The text given; empty when none was.
    const std::wstring& Text(OptionId id) const { return texts_[Index(id)]; }

   private:
    friend bool ParseCommandLine(const std::vector<std::wstring>&, CommandLine*, std::wstring*);
    // Takes `option`, which arguments[*at] names, and its value after it.
    bool Take(const OptionInfo& option, const std::vector<std::wstring>& arguments, size_t* at, std::wstring* error);
    static size_t Index(OptionId id) { return static_cast<size_t>(id); }
    bool given_[kOptionCount] = {};
    uint64_t numbers_[kOptionCount] = {};
    std::wstring texts_[kOptionCount];
};

// Reads `arguments` (without the program's name). False, with one line in
// *error, for a command, an option or a value the tables do not take, or an
// option given to a form it does not apply to.
bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine* line, std::wstring* error);

#endif
