/*
 * Builds the usage, the help, the version line and the refusal line from the shared tables, so a
 * new row appears in the help without new text here. HelpText joins the parts: UsageText asks
 * FormUsage for one line per form, ModeHelp walks the modes and OptionHelp the options. Table text
 * is first filled in, then broken into lines by Wrapped, as a filled-in number changes a line's
 * length. Nothing is printed here and no state is kept; each call builds its string afresh.
 */
#include "host/cli/help_text.h"

#include <wchar.h>

#include <algorithm>

#include "host/cli/option_table.h"
#include "host/format/image_format.h"
#include "host/plan/modes.h"
#include "resources/version.h"

namespace {

constexpr size_t kHelpColumn = 17;  // where an option's help begins
constexpr size_t kCommandColumn = 11;  // where a command's help begins

// The search goes on after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would be found at every position and the loop would not end.
std::wstring ReplacedAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// "16384 x 16384" for a number of pixels that is a square's; else the number.
std::wstring AsSquare(uint64_t pixels) {
    // Counts up to the whole part of the square root, 16384 steps for 2^28. For 512 it stops at
    // 22, as 23 x 23 is 529, and since 22 x 22 is 484 the plain number is given. Zero comes out as
    // "0".
    uint64_t side = 1;
    while ((side + 1) * (side + 1) <= pixels) ++side;
    return side * side == pixels ? std::to_wstring(side) + L" x " + std::to_wstring(side) : std::to_wstring(pixels);
}

// "--jobs N" for an option with a value, "--quiet" for a flag. FormUsage looks for this same
// spelling in a form's operands, so the two must be written alike.
std::wstring Spelled(const OptionInfo& option) {
    return option.value == nullptr ? option.name : std::wstring(option.name) + L" " + option.value;
}

// The program's own switches (--help, --version) share one usage line.
bool IsSwitch(const CommandInfo& command) { return wcsncmp(command.name, L"--", 2) == 0; }

// "usage: quarvelton-host run IN OUT [--mode MODE] ...", wrapped under its operands.
std::wstring FormUsage(const FormInfo& form, bool first) {
    std::wstring usage = (first ? L"usage: " : L"       ") + std::wstring(L"" QUARVELTON_HOST_NAME L" ") +
                         InfoOf(form.command).name;
    // The column where the operands start. A continuation line gets one space fewer, because each
    // item brings its own leading space; its bracket then stands right under the operands.
    const size_t indent = usage.size() + 1;
    if (*form.operands != L'\0') usage += std::wstring(L" ") + form.operands;
    size_t lineStart = 0;
    for (const OptionInfo& option : kOptionTable) {
        const std::wstring spelled = Spelled(option);
        // Leaves out an option of other forms, and one the operands already show: --out-dir DIR is
        // required in the batch form, so it must not appear again in brackets as if it were
        // optional.
        if (!(option.forms & form.form) || wcsstr(form.operands, spelled.c_str()) != nullptr) continue;
        const std::wstring item = L" [" + spelled + L"]";
        // Counts from the start of the current line, not of the whole text. With 70 characters on
        // the line, " [--quiet]" would make 80, more than 79, and so goes to the next line.
        if (usage.size() - lineStart + item.size() > kHelpWidth) {
            usage += L"\n";
            lineStart = usage.size();
            usage += std::wstring(indent - 1, L' ');
        }
        usage += item;
    }
    return usage + L"\n";
}

// MODE's help, from the mode table.
std::wstring ModeHelp() {
    std::wstring text = L"MODE, for this run only (the saved choice is left alone), in any case:\n";
    for (const ModeInfo& info : kModes) {
        const std::wstring name = ModeName(info.mode);
        // A mode's name may have at most 9 characters. The subtraction is unsigned, so a longer
        // name would ask for a huge number of spaces and the string would throw.
        text += L"  " + name + std::wstring(9 - name.size(), L' ') + ModeDescription(info.mode) + L"\n";
    }
    // The blanks after the range line up with the column above, 11 characters in, as long as the
    // last number has one digit. The count in words below is fixed text and has to follow the mode
    // table by hand.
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

}  // namespace

// Fills each line with as many words as fit. Runs of spaces and line ends in `text` count as one
// gap, so its own line breaks are lost. `width` leaves out the indent, which callers subtract
// first. Empty text gives a lone line end.
std::wstring Wrapped(const std::wstring& text, size_t width, const std::wstring& indent) {
    std::wstring wrapped, line;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(L" \n", at);
        if (start == std::wstring::npos) break;
        const size_t end = std::min(text.find_first_of(L" \n", start), text.size());
        const std::wstring word = text.substr(start, end - start);
        // The 1 is the space before the word. A word longer than `width` gets a line to itself,
        // and the test for an empty line keeps a blank one from being put before it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + L"\n" + indent;
            line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
        at = end;
    }
    return wrapped + line + L"\n";
}

std::wstring UsageText() {
    std::wstring text, switches;
    for (const FormInfo& form : kForms) {
        const CommandInfo& command = InfoOf(form.command);
        if (IsSwitch(command)) {
            switches += (switches.empty() ? L"" : L" | ") + std::wstring(command.name);
        } else {
            // An empty `text` marks the first form, which alone gets "usage:"; later ones get
            // blanks of the same width.
            text += FormUsage(form, text.empty());
        }
    }
    return text + L"       " QUARVELTON_HOST_NAME L" " + switches + L"\n";
}

std::wstring OptionHelp() {
    std::wstring text;
    for (const OptionInfo& option : kOptionTable) {
        // --mode is left out because ModeHelp describes it, --raw because the title command's help
        // does.
        if (option.help == nullptr) continue;
        std::wstring help = ReplacedAll(option.help, L"{default}", std::to_wstring(option.fallback));
        help = ReplacedAll(help, L"{most}", std::to_wstring(option.high));
        help = ReplacedAll(help, L"{cap}", std::to_wstring(option.cap));
        help = ReplacedAll(help, L"{square}", AsSquare(option.fallback));
        std::wstring head = Spelled(option);
        // The longest heads, such as "--name TEMPLATE", have 15 characters and get two spaces. One
        // of 17 or more would get a single space and push its first line to the right of the
        // column.
        head.append(head.size() < kHelpColumn ? kHelpColumn - head.size() : 1, L' ');
        text += head + Wrapped(help, kHelpWidth - kHelpColumn, std::wstring(kHelpColumn, L' '));
    }
    return text;
}

std::wstring HelpText() {
    std::wstring text = UsageText() + L"\n";
    for (const CommandInfo& command : kCommands) {
        const std::wstring name = command.name;
        // Unsigned here too: a command's name must not be longer than 11 characters. "--version"
        // has 9.
        text += name + std::wstring(kCommandColumn - name.size(), L' ') +
                Wrapped(command.help, kHelpWidth - kCommandColumn, std::wstring(kCommandColumn, L' '));
    }
    return text + L"\n" + ModeHelp() + L"\n" + OptionHelp() + L"\nReads " + NameList(false, L" and ") + L"; writes " +
           NameList(true, L" and ") + L", by OUT's\nextension: " + ExtensionList(true) + L".\n" + kHelpAfterFormats;
}

std::wstring VersionText() { return L"" QUARVELTON_HOST_NAME L" " QUARVELTON_VERSION_STRING L"\n"; }

std::wstring Refusal(const std::wstring& error) {
    return error + L"; see " QUARVELTON_HOST_NAME L" " + InfoOf(CommandId::Help).name;
}
