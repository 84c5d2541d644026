/*
 * Turns the argument list into a checked CommandLine by looking each word up in the option,
 * command and form tables. ParseCommandLine settles the command first, then walks the remaining
 * arguments once, handing options to Take, which stores and checks their values, and collecting
 * the rest as files. Which form of the command applies is known only after that walk, so the form,
 * conflict, cap and file-count checks follow it. The first error ends the parse with one line in
 * *error, while warnings gather and let it go on. Number applies defaults and caps only when a
 * value is read.
 */
#include "host/cli/command_line.h"

#include <errno.h>
#include <wchar.h>

#include <algorithm>

#include "host/plan/output_names.h"

namespace {

const OptionInfo* OptionNamed(const std::wstring& name) {
    for (const OptionInfo& option : kOptionTable) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// A whole number from `low` to `high`; false for anything else.
bool ParseNumber(const std::wstring& text, uint64_t low, uint64_t high, uint64_t* value) {
    wchar_t* end = nullptr;
    // wcstoull itself would skip leading spaces and accept a sign, turning "-1" into a huge value,
    // so the first character must be a digit.
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
    // wcstoull sets errno on overflow but never clears it; an older error left there would refuse
    // a good number.
    errno = 0;
    *value = wcstoull(text.c_str(), &end, 10);
    // The end check refuses trailing text such as "12x". *value has been overwritten even when the
    // result is false.
    return errno == 0 && *end == L'\0' && *value >= low && *value <= high;
}

// "a whole number of MiB from 1", "a whole number from 1 to 64".
std::wstring NumberWanted(const OptionInfo& option) {
    std::wstring wanted = L"a whole number";
    if (option.unit != nullptr) wanted += std::wstring(L" of ") + option.unit;
    wanted += L" from " + std::to_wstring(option.low);
    // UINT64_MAX as the high bound stands for no upper limit, so the text then stops after the low
    // one.
    if (option.high != UINT64_MAX) wanted += L" to " + std::to_wstring(option.high);
    return wanted;
}

// "run", "run and options": the commands of these forms.
std::wstring CommandsOf(unsigned forms) {
    std::wstring names;
    const CommandInfo* last = nullptr;
    for (const FormInfo& form : kForms) {
        const CommandInfo& command = InfoOf(form.command);
        // Only the last name added is compared, so matching forms of one command must follow each
        // other in kForms or its name would appear twice.
        if (!(forms & form.form) || last == &command) continue;
        if (!names.empty()) names += L" and ";
        names += command.name;
        last = &command;
    }
    return names;
}

// Where `option` belongs, for the line that refuses it elsewhere: its
// commands, or the forms of one command when it takes only some of them.
std::wstring WhereItBelongs(const OptionInfo& option, CommandId given) {
    std::wstring forms;
    for (const FormInfo& form : kForms) {
        if (form.command != given || !(option.forms & form.form)) continue;
        forms += (forms.empty() ? L"" : L" or ") + std::wstring(InfoOf(form.command).name) + L" " + form.operands;
    }
    // Empty when the given command takes the option in none of its forms; the commands that do
    // take it are named instead.
    return forms.empty() ? CommandsOf(option.forms) : forms;
}

// The forms `command` takes, together.
unsigned FormsOf(CommandId command) {
    unsigned forms = 0;
    for (const FormInfo& form : kForms) {
        if (form.command == command) forms |= form.form;
    }
    return forms;
}

// The form the options given make of `command`.
const FormInfo* FormOf(CommandId command, bool outDirectory) {
    // Only the two run forms depend on outDirectory; any other command gets its first row.
    // ParseCommandLine dereferences the result, so a command other than help needs a row in
    // kForms.
    for (const FormInfo& form : kForms) {
        if (form.command != command) continue;
        if (form.form == kRunBatch && !outDirectory) continue;
        if (form.form == kRunOne && outDirectory) continue;
        return &form;
    }
    return nullptr;
}

bool CheckFiles(const FormInfo& form, size_t files, std::wstring* error) {
    if (files >= form.leastFiles && files <= form.mostFiles) return true;
    if (form.form == kRunOne) {
        *error = L"run needs IN and OUT, or IN... and --out-dir DIR";
    } else if (form.form == kRunBatch) {
        *error = L"run needs at least one IN";
    } else {
        *error = std::wstring(InfoOf(form.command).name) + L" takes no file";
    }
    return false;
}

// The command typed among the options that is taken wherever it stands
// (--help), before the end of the options; null for none.
const CommandInfo* CommandAmongOptions(const std::vector<std::wstring>& arguments) {
    // Option values are not told apart here, so --help counts even where a value was due. The dash
    // test leaves a file that shares its name with a command as a file.
    for (size_t i = 1; i < arguments.size() && arguments[i] != InfoOf(OptionId::EndOfOptions).name; ++i) {
        const CommandInfo* command = CommandNamed(arguments[i]);
        if (command != nullptr && command->anywhere && arguments[i][0] == L'-') return command;
    }
    return nullptr;
}

}  // namespace

uint64_t CommandLine::Number(OptionId id) const {
    const OptionInfo& option = InfoOf(id);
    const uint64_t number = Given(id) ? numbers_[Index(id)] : option.fallback;
    // A cap of 0 means none. With a cap of 100, a given 250 reads as 100, and a larger default is
    // cut too; numbers_ keeps the 250 for the warning.
    return option.cap != 0 && number > option.cap ? option.cap : number;
}

bool CommandLine::Take(const OptionInfo& option, const std::vector<std::wstring>& arguments, size_t* at,
                       std::wstring* error) {
    const size_t index = Index(option.id);
    given_[index] = true;
    if (option.kind == ValueKind::Flag) return true;
    if (*at + 1 == arguments.size()) {
        *error = std::wstring(option.name) + L" needs a value";
        return false;
    }
    // Moves the caller's loop index onto the value, so that it is not read again as a file: an
    // option at 3 leaves it at 4, and the loop goes on at 5. A lone `--` still passes as a value.
    const std::wstring& value = arguments[++*at];
    // An option's value is never another option: `--out-dir --quiet` lost its DIR.
    if (value.size() > 2 && value.compare(0, 2, L"--") == 0) {
        *error = std::wstring(option.name) + L" needs a value, not the option " + value;
        return false;
    }
    // Kept as typed for every kind that has a value, since the cap warning quotes it.
    texts_[index] = value;
    if (option.kind == ValueKind::Number && !ParseNumber(value, option.low, option.high, &numbers_[index])) {
        *error = std::wstring(option.name) + L" needs " + NumberWanted(option) + L", not " + value;
        return false;
    }
    if (option.kind == ValueKind::Mode && !ParseMode(value, &mode)) {
        *error = L"unknown mode " + value;
        return false;
    }
    if (option.kind == ValueKind::NameTemplate) {
        const std::wstring fault = NameTemplateFault(value);
        if (!fault.empty()) {
            *error = std::wstring(option.name) + L" " + value + L": " + fault;
            return false;
        }
    }
    return true;
}


// Expects a fresh *line: files are appended, and options still marked from an earlier parse would
// count as given twice.
bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine* line, std::wstring* error) {
    if (arguments.empty()) {
        *error = L"no command";
        return false;
    }
    const CommandInfo* command = CommandNamed(arguments[0]);
    if (command == nullptr) {
        *error = L"unknown command " + arguments[0];
        return false;
    }
    // Runs after the first word was accepted, so an unknown command is an error even with --help
    // behind it.
    if (const CommandInfo* anywhere = CommandAmongOptions(arguments)) command = anywhere;
    line->command = command;
    if (command->id == CommandId::Help) {
        line->form = FormOf(command->id, false);
        return true;  // whatever else the line holds
    }
    // The forms the command takes: an option none of them takes is refused
    // before its value is read.
    const unsigned commandForms = FormsOf(command->id);
    std::vector<const OptionInfo*> given;
    bool optionsEnded = false;  // after `--`, every argument is a file
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        const OptionInfo* option = optionsEnded ? nullptr : OptionNamed(argument);
        if (option != nullptr) {
            if (!(option->forms & commandForms)) {
                *error = std::wstring(option->name) + L" belongs to " + WhereItBelongs(*option, command->id);
                return false;
            }
            // Has to come before Take, which marks the option as given.
            if (line->Given(option->id)) {
                *error = std::wstring(option->name) + L" is given twice";
                return false;
            }
            given.push_back(option);
            if (option->kind == ValueKind::End) {
                optionsEnded = true;
            } else if (!line->Take(*option, arguments, &i, error)) {
                return false;
            }
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == L'-') {
            *error = L"unknown option " + argument;
            return false;
        } else {
            // Also reached by a lone "-", an empty argument, and anything after `--`, dashes or
            // not.
            line->files.push_back(argument);
        }
    }
    // --out-dir may stand after the files and other options, so the form cannot be chosen any
    // earlier.
    line->form = FormOf(command->id, line->Given(OptionId::OutDir));
    for (const OptionInfo* option : given) {
        // Narrower than the check in the loop: an option only the batch form takes passes there
        // for run, and is refused here when --out-dir is missing.
        if (option->forms & line->form->form) continue;
        *error = std::wstring(option->name) + L" belongs to " + WhereItBelongs(*option, line->form->command);
        return false;
    }
    for (const OptionConflict& conflict : kOptionConflicts) {
        if (!line->Given(conflict.first) || !line->Given(conflict.second)) continue;
        const std::wstring said = std::wstring(InfoOf(conflict.first).name) + L" and " + InfoOf(conflict.second).name +
                                  L" do not go together: " + conflict.why;
        // A tolerated pair only warns, and both options stay given.
        if (!conflict.refused) {
            line->warnings.push_back(said);
            continue;
        }
        *error = said;
        return false;
    }
    // A number above its option's cap is taken as the cap, and said so.
    for (const OptionInfo* option : given) {
        // Compares the raw number, as Number would already have cut it. Options without a number
        // hold 0 and drop out; one with a cap needs a unit for the text.
        if (option->cap == 0 || line->numbers_[CommandLine::Index(option->id)] <= option->cap) continue;
        line->warnings.push_back(std::wstring(option->name) + L" " + line->Text(option->id) + L" counts as " +
                                 std::to_wstring(option->cap) + L" " + option->unit +
                                 L", all a 32-bit process can surely hold");
    }
    // Last, so a wrong option is reported before a wrong count of files.
    return CheckFiles(*line->form, line->files.size(), error);
}

