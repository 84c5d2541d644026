// The host's command line, output names and device names, as any platform
// builds them: what is refused and in which words, what `--` and the option
// table let through, the help's width, and the names a plan gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/help_text.h"
#include "host/plan/device_names.h"
#include "host/plan/output_names.h"

namespace {

// Splits at spaces only and knows no quoting, so a test line cannot hold an argument with a space
// in it.
std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    for (size_t at = 0; at < line.size();) {
        // The last word has no space after it; min turns the npos of that search into the end of
        // the line.
        const size_t end = std::min(line.find(L' ', at), line.size());
        // Two spaces in a row give end == at, which adds no empty word: "a  b" yields "a" and "b".
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// An accepted line gives a marker instead of an error, so a case that should have been refused
// fails with "<taken>" beside the expected words.
std::wstring Refusal(const std::wstring& line) {
    CommandLine parsed;
    std::wstring error;
    return ParseCommandLine(Words(line), &parsed, &error) ? L"<taken>" : error;
}

TEST(CommandLine, RefusesWhatItCannotTakeInOneLine) {
    const struct {
        const wchar_t *line, *error;
    } cases[] = {
        {L"title --jobs x", L"--jobs belongs to run"},  // the command is checked before the value
        {L"run a.png --recursive b.png", L"--recursive belongs to run IN... --out-dir DIR"},
        {L"run a.png --out-dir --quiet", L"--out-dir needs a value, not the option --quiet"},
        {L"run a.png b.png --mode red --mode blue", L"--mode is given twice"},
        {L"run a.png b.png --quiet --quiet", L"--quiet is given twice"},
        {L"run a.png b.png --skip-existing --overwrite",
         L"--overwrite and --skip-existing do not go together: an existing output is either replaced or left"},
        {L"run a.png --out-dir o --name {stem}/x", L"--name {stem}/x: a name, not a path: it holds a separator"},
        {L"run a.png --out-dir o --name {stem", L"--name {stem: it takes {stem} and {ext} only"},
        {L"run a.png --out-dir o --name {stem}?", L"--name {stem}?: a file name cannot hold ?"},
        {L"run a.png b.png --name {stem}", L"--name belongs to run IN... --out-dir DIR"},
        {L"run a.png b.png --memory 0", L"--memory needs a whole number of MiB from 1, not 0"},
        {L"run a.png b.png --mode purple", L"unknown mode purple"},
        {L"run a.png b.png -- --quiet c.png", L"run needs IN and OUT, or IN... and --out-dir DIR"},
        {L"render a.png", L"unknown command render"},
    };
    // The whole message is compared, so a change of wording in the parser has to be made in these
    // cases too. Where a line holds two mistakes, as the first case does, the case also fixes
    // which one is reported.
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.line), c.error) << c.line;
}

TEST(CommandLine, TakesFilesAfterTheEndOfOptionsAndCapsMemory) {
    CommandLine line;
    std::wstring error;
    ASSERT_TRUE(ParseCommandLine(Words(L"run --out-dir o --memory 8192 -- -x.png --help"), &line, &error)) << error;
    // The ASSERT above has to come first: `command` is a pointer, followed here on the strength of
    // a successful parse.
    EXPECT_EQ(line.command->id, CommandId::Run);
    // After `--` even words that look like options are files, so --help does not turn this run
    // into the help command.
    EXPECT_EQ(line.files, (std::vector<std::wstring>{L"-x.png", L"--help"}));
    // 8192 is above the cap, so the value is lowered rather than refused. The number is checked
    // against the option table, while the warning below spells out 1024, so a new cap means a new
    // text here.
    EXPECT_EQ(line.Number(OptionId::Memory), InfoOf(OptionId::Memory).cap);
    EXPECT_EQ(line.warnings,
              std::vector<std::wstring>{L"--memory 8192 counts as 1024 MiB, all a 32-bit process can surely hold"});
    // A pair that scripts may hold from before is taken, with a line.
    CommandLine paired;
    // Unlike --skip-existing with --overwrite, this pair does not fail the parse; the option that
    // goes unread is only named in a warning.
    ASSERT_TRUE(ParseCommandLine(Words(L"run a.png b.png --dir s --mode 3"), &paired, &error)) << error;
    EXPECT_EQ(paired.warnings, std::vector<std::wstring>{L"--dir and --mode do not go together: --dir is not read: a "
                                                         L"run with --mode keeps its mode in a settings folder of its own"});
}

TEST(CommandLine, TakesEachCommandByEveryName) {
    const struct {
        const wchar_t* line;
        CommandId command;
    } cases[] = {
        {L"--help", CommandId::Help},
        {L"-h", CommandId::Help},
        {L"help", CommandId::Help},
        {L"run a.png --jobs x --help", CommandId::Help},  // help whatever else the line holds
        {L"title --raw", CommandId::Title},
        {L"--version", CommandId::Version},
        {L"options --dir s", CommandId::Options},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::wstring error;
        // Stops at the first line refused, since the next check follows the command pointer.
        ASSERT_TRUE(ParseCommandLine(Words(c.line), &line, &error)) << c.line << ": " << error;
        EXPECT_EQ(line.command->id, c.command) << c.line;
    }
    // The other side of the cases above: a command that takes no files refuses one, and `--` is
    // refused outside run even though a word follows it.
    EXPECT_EQ(Refusal(L"--version x"), L"--version takes no file");
    EXPECT_EQ(Refusal(L"title -- x"), L"-- belongs to run");
}

TEST(CommandLine, HelpAndUsageFitAnEightyColumnConsole) {
    const std::wstring text = HelpText();
    // The help has to begin with the usage text, word for word, so the width check below covers
    // both.
    EXPECT_EQ(text.compare(0, UsageText().size(), UsageText()), 0);
    EXPECT_NE(UsageText().find(L"quarvelton-host --help | --version\n"), std::wstring::npos);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(L'\n', at);
        // The length leaves out the newline, so a line may fill all 80 columns. The walk counts on
        // a newline after each line, the last one included.
        EXPECT_LE(end - at, 80u) << "the line at " << at;
        at = end + 1;
    }
    std::wstring words;  // the help as one line, its wrapping undone
    for (const wchar_t ch : OptionHelp()) {
        const bool blank = ch == L' ' || ch == L'\n';
        // A run of spaces and newlines becomes one space, and blanks at the start are dropped. A
        // phrase broken as "16384 x", newline, indent, "16384" is then found as "16384 x 16384",
        // wherever the wrapping falls.
        if (!blank || (!words.empty() && words.back() != L' ')) words += blank ? L' ' : ch;
    }
    EXPECT_NE(words.find(L"default 268435456, 16384 x 16384"), std::wstring::npos) << "the default size, from the table";
}

TEST(OutputNames, TemplatesViewsAndFolders) {
    // The second string of an input is its folder below the output directory: "sub\\" comes back
    // in the planned name, while the input's own folder "in" does not.
    const std::vector<InputFile> inputs = {{L"in\\p.png", L""}, {L"in\\p.gif", L"sub\\"}, {L"in\\noext", L""}};
    OutputRequest request;
    request.outDirectory = L"o";
    request.nameTemplate = L"{stem}-{ext}";
    std::vector<std::wstring> names;
    for (const PlannedInput& input : PlanOutputs(request, inputs).inputs) {
        ASSERT_EQ(input.outputs.size(), 1u);
        names.push_back(input.outputs[0].out);
    }
    // With {ext} in the template, p.png and p.gif keep different names. A file without an
    // extension leaves that part empty, hence "noext-.png".
    EXPECT_EQ(names, (std::vector<std::wstring>{L"o\\p-png.png", L"o\\sub\\p-gif.png", L"o\\noext-.png"}));

    // An output directory that ends in a slash gets no second separator, and the backslash of
    // "sub\\" comes out as a slash to match it.
    request.outDirectory = L"o/";
    request.nameTemplate = L"{stem}";
    request.mode.kind = ModeChoice::Kind::All;
    const RunPlan all = PlanOutputs({request}, {inputs[1]});
    ASSERT_EQ(all.inputs.size(), 1u);
    // One input in all modes gives six outputs, from red to yellow, each with its mode's name
    // before the extension so that they do not overwrite one another.
    ASSERT_EQ(all.inputs[0].outputs.size(), 6u);
    EXPECT_EQ(all.inputs[0].outputs[0].out, L"o/sub/p.red.png");
    EXPECT_EQ(all.inputs[0].outputs[5].out, L"o/sub/p.yellow.png");
    // A single input still counts as a batch here.
    EXPECT_TRUE(all.batch);
}

TEST(DeviceNames, AreKnownInEveryForm) {
    // Covers upper and lower case, an extension, a trailing colon, a folder in front, a space
    // before the dot and the superscript digits that Windows also takes as port numbers.
    for (const wchar_t* name : {L"NUL", L"nul.png", L"NUL:", L"c:\\x\\Aux.bmp", L"COM1", L"COM9.tif", L"lpt9",
                                L"LPT1.jpg", L"COM\u00B9.png", L"lpt\u00B3", L"CONIN$", L"conout$.txt", L"PRN .png"}) {
        EXPECT_TRUE(IsReservedDeviceName(name)) << std::wstring(name).size();
    }
    // Near misses: digits outside 1 to 9, a longer word that begins with a device name, and a
    // device name used as a folder, since only the last part of the path counts.
    for (const wchar_t* name : {L"COM0", L"LPT10", L"COMA", L"nula.png", L"CONSOLE", L"x\\NUL\\a.png", L"auxiliary"}) {
        EXPECT_FALSE(IsReservedDeviceName(name)) << std::wstring(name).size();
    }
}

}  // namespace
