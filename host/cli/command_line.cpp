#include "host/cli/command_line.h"

#include "resources/version.h"

#include <errno.h>
#include <wchar.h>

#include <algorithm>

#include "host/plan/output_names.h"

namespace {

constexpr size_t kHelpColumn = 17;  // where an option's help begins

std::wstring ReplacedAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::wstring Wrapped(const std::wstring& text, size_t width, const std::wstring& indent) {
    std::wstring wrapped, line;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(L" \n", at);
        if (start == std::wstring::npos) break;
        const size_t end = std::min(text.find_first_of(L" \n", start), text.size());
        const std::wstring word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + L"\n" + indent;
            line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
        at = end;
    }
    return wrapped + line + L"\n";
}

namespace {

// "16384 x 16384" for a number of pixels that is a square's; else the number.
std::wstring AsSquare(uint64_t pixels) {
    uint64_t side = 1;
    while ((side + 1) * (side + 1) <= pixels) ++side;
    return side * side == pixels ? std::to_wstring(side) + L" x " + std::to_wstring(side) : std::to_wstring(pixels);
}

const OptionInfo* OptionNamed(const std::wstring& name) {
    for (const OptionInfo& option : kOptionTable) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// A whole number from `low` to `high`; false for anything else.
bool ParseNumber(const std::wstring& text, uint64_t low, uint64_t high, uint64_t* value) {
    wchar_t* end = nullptr;
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
    errno = 0;
    *value = wcstoull(text.c_str(), &end, 10);
    return errno == 0 && *end == L'\0' && *value >= low && *value <= high;
}

// "a whole number of MiB from 1", "a whole number from 1 to 64".
std::wstring NumberWanted(const OptionInfo& option) {
    std::wstring wanted = L"a whole number";
    if (option.unit != nullptr) wanted += std::wstring(L" of ") + option.unit;
    wanted += L" from " + std::to_wstring(option.low);
    if (option.high != UINT64_MAX) wanted += L" to " + std::to_wstring(option.high);
    return wanted;
}

// "run", "run and options": the commands of these forms.
std::wstring CommandsOf(unsigned forms) {
    std::wstring names;
    const wchar_t* last = nullptr;
    for (const FormInfo& form : kForms) {
        if (!(forms & form.form) || (last != nullptr && wcscmp(last, form.command) == 0)) continue;
        if (!names.empty()) names += L" and ";
        names += form.command;
        last = form.command;
    }
    return names;
}

// Where `option` belongs, for the line that refuses it elsewhere: its
// commands, or the forms of one command when it takes only some of them.
std::wstring WhereItBelongs(const OptionInfo& option, const FormInfo& given) {
    std::wstring forms;
    bool someOfCommand = false;
    for (const FormInfo& form : kForms) {
        if (wcscmp(form.command, given.command) != 0) continue;
        if (option.forms & form.form) {
            someOfCommand = true;
            forms += (forms.empty() ? L"" : L" or ") + std::wstring(form.command) + L" " + form.operands;
        }
    }
    return someOfCommand ? forms : CommandsOf(option.forms);
}

// The form `files` and the options given make of `command`.
const FormInfo* FormOf(const std::wstring& command, bool outDirectory) {
    for (const FormInfo& form : kForms) {
        if (command != form.command) continue;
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
        *error = std::wstring(form.command) + L" takes no file";
    }
    return false;
}

std::wstring Spelled(const OptionInfo& option) {
    return option.value == nullptr ? option.name : std::wstring(option.name) + L" " + option.value;
}

}  // namespace

uint64_t CommandLine::Number(OptionId id) const {
    const OptionInfo& option = InfoOf(id);
    const uint64_t number = Given(id) ? numbers_[Index(id)] : option.fallback;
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
    const std::wstring& value = arguments[++*at];
    // An option's value is never another option: `--out-dir --quiet` lost its DIR.
    if (value.size() > 2 && value.compare(0, 2, L"--") == 0) {
        *error = std::wstring(option.name) + L" needs a value, not the option " + value;
        return false;
    }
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


bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine* line, std::wstring* error) {
    if (arguments.empty()) {
        *error = L"no command";
        return false;
    }
    const std::wstring& command = arguments[0];
    if (command == L"--help" || command == L"-h" || command == L"help") {
        line->help = true;
        return true;
    }
    if (command == L"--version") {
        line->version = true;
        return true;
    }
    for (size_t i = 1; i < arguments.size() && arguments[i] != L"--"; ++i) {
        if (arguments[i] == L"--help" || arguments[i] == L"-h") {
            line->help = true;
            return true;
        }
    }
    if (FormOf(command, false) == nullptr) {
        *error = L"unknown command " + command;
        return false;
    }
    // The forms the command takes: an option none of them takes is refused
    // before its value is read.
    unsigned commandForms = 0;
    for (const FormInfo& form : kForms) {
        if (command == form.command) commandForms |= form.form;
    }
    std::vector<const OptionInfo*> given;
    bool optionsEnded = false;  // after `--`, every argument is a file
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        const OptionInfo* option = optionsEnded ? nullptr : OptionNamed(argument);
        if (!optionsEnded && argument == L"--") {
            optionsEnded = true;
        } else if (option != nullptr) {
            if (!(option->forms & commandForms)) {
                *error = std::wstring(option->name) + L" belongs to " + WhereItBelongs(*option, *FormOf(command, false));
                return false;
            }
            if (line->Given(option->id)) {
                *error = std::wstring(option->name) + L" is given twice";
                return false;
            }
            given.push_back(option);
            if (!line->Take(*option, arguments, &i, error)) return false;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == L'-') {
            *error = L"unknown option " + argument;
            return false;
        } else {
            line->files.push_back(argument);
        }
    }
    line->form = FormOf(command, line->Given(OptionId::OutDir));
    for (const OptionInfo* option : given) {
        if (option->forms & line->form->form) continue;
        *error = std::wstring(option->name) + L" belongs to " + WhereItBelongs(*option, *line->form);
        return false;
    }
    for (const OptionConflict& conflict : kOptionConflicts) {
        if (!line->Given(conflict.first) || !line->Given(conflict.second)) continue;
        const std::wstring said = std::wstring(InfoOf(conflict.first).name) + L" and " + InfoOf(conflict.second).name +
                                  L" do not go together: " + conflict.why;
        if (!conflict.refused) {
            line->warnings.push_back(said);
            continue;
        }
        *error = said;
        return false;
    }
    // A number above its option's cap is taken as the cap, and said so.
    for (const OptionInfo* option : given) {
        if (option->cap == 0 || line->numbers_[CommandLine::Index(option->id)] <= option->cap) continue;
        line->warnings.push_back(std::wstring(option->name) + L" " + line->Text(option->id) + L" counts as " +
                                 std::to_wstring(option->cap) + L" " + option->unit +
                                 L", all a 32-bit process can surely hold");
    }
    return CheckFiles(*line->form, line->files.size(), error);
}

std::wstring UsageText() {
    std::wstring text;
    for (const FormInfo& form : kForms) {
        std::wstring usage = (text.empty() ? L"usage: " : L"       ") + std::wstring(L"" QUARVELTON_HOST_NAME L" ") + form.command;
        const size_t indent = usage.size() + 1;
        if (*form.operands != L'\0') usage += std::wstring(L" ") + form.operands;
        size_t lineStart = 0;
        for (const OptionInfo& option : kOptionTable) {
            const std::wstring spelled = Spelled(option);
            if (!(option.forms & form.form) || wcsstr(form.operands, spelled.c_str()) != nullptr) continue;
            const std::wstring item = L" [" + spelled + L"]";
            if (usage.size() - lineStart + item.size() > kHelpWidth) {
                usage += L"\n";
                lineStart = usage.size();
                usage += std::wstring(indent - 1, L' ');
            }
            usage += item;
        }
        text += usage + L"\n";
    }
    return text + L"       " QUARVELTON_HOST_NAME L" --help | --version\n";
}

std::wstring OptionHelp() {
    std::wstring text;
    for (const OptionInfo& option : kOptionTable) {
        if (option.help == nullptr) continue;
        std::wstring help = ReplacedAll(option.help, L"{default}", std::to_wstring(option.fallback));
        help = ReplacedAll(help, L"{most}", std::to_wstring(option.high));
        help = ReplacedAll(help, L"{cap}", std::to_wstring(option.cap));
        help = ReplacedAll(help, L"{square}", AsSquare(option.fallback));
        std::wstring head = Spelled(option);
        head.append(head.size() < kHelpColumn ? kHelpColumn - head.size() : 1, L' ');
        text += head + Wrapped(help, kHelpWidth - kHelpColumn, std::wstring(kHelpColumn, L' '));
    }
    return text;
}
