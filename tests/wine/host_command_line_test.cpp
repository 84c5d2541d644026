// The host's command line: the help, the title, the options dialog and the
// lines that refuse a command line or a run.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

TEST_F(Host, HelpNamesEveryModeAndOption) {
    for (const char* asked : {"--help", "-h", "help", "run --help"}) {
        const HostRun run = RunHost(asked);
        EXPECT_EQ(run.exitCode, 0u) << asked;
        // The two spaces in front and the one behind pin the name as an indented word; a bare
        // search for red would also be satisfied by a word such as required.
        for (const ModeInfo& mode : kModes) EXPECT_NE(run.out.find(std::string("  ") + mode.name + " "), std::string::npos);
        for (const char* option : {"--mode", "--dir", "--module", "--out-dir", "--recursive", "--overwrite", "--jobs",
                                   "--memory", "--max-pixels", "--quiet", "--verbose", "--skip-existing", "--name",
                                   "PNG", "TIFF", "GIF"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
        // Every line fits an 80-column console.
        for (size_t at = 0; at < run.out.size();) {
            // When the last line has no newline, end is npos and end - at is a huge count, which
            // substr cuts to what is left. The loop must stop there, since npos + 1 is 0 and would
            // start it over.
            const size_t end = run.out.find('\n', at);
            const std::string line = run.out.substr(at, end - at);
            // The comparison adds 1 for a carriage return, so a line of 80 visible characters that
            // ends in CR LF has size 81 here and passes, while 81 visible ones fail.
            EXPECT_LE(line.size(), 80u + (line.back() == '\r')) << line;
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
}

TEST_F(Host, TitleIsUnicodeTextOrTheModulesOwnBytes) {
    HostRun run = RunHost("title");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "\xE8\x89\xB2\xE6\x8A\xBD\xE5\x87\xBA (1, 10)\n");  // 色抽出 in UTF-8
    run = RunHost("title --raw");
    EXPECT_EQ(run.exitCode, 0u);
    // Taking the length from the array compares every byte of it, zero bytes included, and allows
    // no line end after the title, unlike the text form above.
    EXPECT_EQ(run.out, std::string(kExpectedTitle, sizeof kExpectedTitle));
}

TEST_F(Host, OptionsOpensTheModulesDialogAndReportsTheChoice) {
    // The command does not end until its dialog is answered, so the clicks have to come from the
    // callback, which gets the process while it is still running.
    const HostRun run = RunHost("options --dir " + settings_, [](HANDLE process) {
        // The host's own dialog: other tests may have one of the same title open.
        const DWORD id = GetProcessId(process);
        HWND dialog = WaitForReadyDialog([id](HWND window) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            return owner == id;
        });
        // Inside the lambda a failed assertion leaves only the lambda, so the checks after RunHost
        // still run and report as well.
        ASSERT_NE(dialog, nullptr) << "no dialog";
        // The button's id is the first id plus the mode's number, so the ids must follow the order
        // of the modes. SendMessageA returns after the dialog has handled the click, so yellow is
        // chosen before OK is pressed.
        SendMessageA(GetDlgItem(dialog, FIRST_MODE_BUTTON_ID + Yellow), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, OK_BUTTON_ID), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "mode: yellow (5)\n");
    EXPECT_EQ(ReadSettingsFile(settings_), "5\r\n");
}

TEST_F(Host, FailuresGiveOneLineAndLeaveAnExistingOutputAlone) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    WriteBytes(work_ + "notimage.png", "not a module either");
    const std::string in = work_ + "in.png", out = work_ + "out.png";
    WriteBytes(out, "the old file");
    // Someone else's file with the temporary name the host would try first is never touched.
    WriteBytes(out + ".partial", "not ours");
    // Each message is a piece that must occur somewhere in stderr. The numeric cases sit at the
    // edges: the sample has 7 x 5 = 35 pixels, one more than the limit of 34, and 0 and 65 lie
    // just outside the 1 to 64 that --jobs takes.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"run " + in + " " + work_ + "out.gif", "unknown output format"},
        {"run " + in + " " + out + " --module " + work_ + "absent.dll", "absent.dll: cannot load the module: "},
        {"run @" + work_ + "absent.txt --out-dir " + work_ + "o", "cannot read the list: "},
        {"run " + in + " " + out + " --module " + work_ + "notimage.png", "notimage.png"},
        {"run " + in + " " + out + " --module kernel32.dll", "kernel32.dll: the module has no FilterGetTitle export"},
        {"run " + in + " " + out + " --module " + WindowsPathFromEnvironment("QUARVELTON_FAILING_MODULE"),
         "FilterProc returned 0"},
        {"run " + in + " " + out + " --mode purple", "unknown mode purple"},
        {"run " + in + " " + out + " --max-pixels 34", "7 x 5 pixels, more than the limit of 34; --max-pixels N raises it"},
        {"run " + in + " " + out + " --max-pixels -5", "--max-pixels needs a whole number from 1, not -5"},
        {"run " + in + " " + out + " --jobs 0", "--jobs needs a whole number from 1 to 64, not 0"},
        {"run " + in + " " + out + " --jobs 65", "--jobs needs a whole number from 1 to 64, not 65"},
        {"run " + in + " " + out + " --memory 1x", "--memory needs a whole number of MiB from 1, not 1x"},
        {"run " + in + " " + in, "over the input"},
        {"run " + in, "run needs IN and OUT"},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost(c.arguments + " --dir " + settings_);
        EXPECT_NE(run.exitCode, 0u) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("quarvelton-host: ", 0), 0u) << run.err;
        // Windows error texts can hold the insert %1, as the one for a file that is not a valid
        // executable does; it must be filled in or dropped before the line is printed.
        EXPECT_EQ(run.err.find("%1"), std::string::npos) << run.err;
        // In English, the system's words too, in a Japanese locale: no byte of the line is outside ASCII.
        EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end(), [](char ch) { return (ch & 0x80) == 0; })) << run.err;
        EXPECT_EQ(ReadWholeFile(out), "the old file") << c.arguments;
        EXPECT_EQ(ReadWholeFile(out + ".partial"), "not ours") << c.arguments;
        // The one match is the planted out.png.partial; a second would be a temporary of the
        // host's left under another name.
        EXPECT_EQ(FilesStartingWith(work_, "out.png.").size(), 1u) << c.arguments;
        EXPECT_FALSE(Exists(work_ + "out.gif")) << c.arguments;
    }
    // A module that hands the rows back out of order writes nothing.
    const HostRun backwards = RunHost("run " + in + " " + out + " --module " +
                                      WindowsPathFromEnvironment("QUARVELTON_FAILING_MODULE") + " --dir " + work_ +
                                      "rows-backwards\\");
    // Only --dir differs from the earlier case with this module, which ended in "FilterProc
    // returned 0", so the settings folder decides how the module fails.
    EXPECT_EQ(backwards.exitCode, 1u);
    EXPECT_NE(backwards.err.find("the module handed back row 4 out of order"), std::string::npos) << backwards.err;
    EXPECT_EQ(ReadWholeFile(out), "the old file");
}

// Every option belongs to some commands, and given to another it is refused
// in one line that points to the help; so are options given twice or that do
// not go together. Mode names are taken in any case, and a --memory past
// what a 32-bit process can hold counts as the most it can, with a line.
TEST_F(Host, AnOptionIsRefusedOutsideItsCommandsAndModesTakeAnyCase) {
    // The test makes none of the files named here, so each refusal has to come from the command
    // line alone. Order matters too: title --jobs x is refused because --jobs is not title's,
    // before the bad value x is looked at.
    const struct {
        const char* arguments;
        const char* line;
    } refused[] = {
        {"title --jobs 4", "quarvelton-host: --jobs belongs to run\n"},
        {"options --out-dir x", "quarvelton-host: --out-dir belongs to run\n"},
        {"title --dir x", "quarvelton-host: --dir belongs to run and options\n"},
        {"options --raw", "quarvelton-host: --raw belongs to title\n"},
        {"run a.png b.png --recursive", "quarvelton-host: --recursive belongs to run IN... --out-dir DIR\n"},
        {"run a.png b.png --mode", "quarvelton-host: --mode needs a value\n"},
        {"run a.png b.png --bogus", "quarvelton-host: unknown option --bogus\n"},
        {"title --jobs x", "quarvelton-host: --jobs belongs to run\n"},
        {"run a.png --out-dir --quiet", "quarvelton-host: --out-dir needs a value, not the option --quiet\n"},
        {"run a.png b.png --mode red --mode blue", "quarvelton-host: --mode is given twice\n"},
        {"options a.png", "quarvelton-host: options takes no file\n"},
        {"convert a.png b.png", "quarvelton-host: unknown command convert\n"},
        {"run a.png b.png --overwrite --skip-existing",
         "quarvelton-host: --overwrite and --skip-existing do not go together: an existing output is either replaced "
         "or left\n"},
        {"run a.png b.png --verbose --quiet",
         "quarvelton-host: --quiet and --verbose do not go together: one says less, the other more\n"},
        {"run a.png --out-dir o --name x/{stem}", "quarvelton-host: --name x/{stem}: a name, not a path: it holds a separator\n"},
        {"run a.png --out-dir o --name {stem}{size}", "quarvelton-host: --name {stem}{size}: it takes {stem} and {ext} only\n"},
        {"run a.png --out-dir o --name a*{stem}", "quarvelton-host: --name a*{stem}: a file name cannot hold *\n"},
    };
    for (const auto& c : refused) {
        const HostRun run = RunHost(c.arguments);
        // 2 stands for a command line that was refused; a run that started and then failed gives
        // 1, as the module with the rows out of order does.
        EXPECT_EQ(run.exitCode, 2u) << c.arguments;
        // The table's newline is cut off so that the pointer to the help can follow: "belongs to
        // run" becomes "belongs to run; see quarvelton-host --help". Comparing all of stderr rules
        // out a second line.
        const std::string line(c.line, strlen(c.line) - 1);
        EXPECT_EQ(run.err, line + "; see quarvelton-host --help\n") << c.arguments;
    }
    // Nothing at all asks for the usage.
    const HostRun bare = RunHost("");
    EXPECT_EQ(bare.exitCode, 2u);
    EXPECT_EQ(bare.err.rfind("usage: quarvelton-host run IN OUT", 0), 0u) << bare.err;
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    // An accepted command line may still draw a note on stderr: 8192 MiB is taken as 1024 and the
    // host says so, while with --quiet the same run is accepted in silence.
    const struct {
        std::string options;
        int mode;
        const char* line;
    } accepted[] = {{"--mode Red", Red, ""},
                    {"--mode YELLOW", Yellow, ""},
                    {"--mode cyan --memory 8192", Cyan,
                     "quarvelton-host: --memory 8192 counts as 1024 MiB, all a 32-bit process can surely hold\n"},
                    {"--mode cyan --memory 8192 --quiet", Cyan, ""},
                    {"--mode red --dir " + work_ + "unread", Red,
                     "quarvelton-host: --dir and --mode do not go together: --dir is not read: a run with --mode keeps "
                     "its mode in a settings folder of its own\n"}};
    for (const auto& c : accepted) {
        const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png " + c.options);
        EXPECT_EQ(run.exitCode, 0u) << c.options << "\n" << run.err;
        const bool quiet = c.options.find("--quiet") != std::string::npos;
        // The mode is printed by its name in kModes, not as typed, so --mode YELLOW reports
        // yellow. The mode's number is the index, so the table and the enum must keep the same
        // order.
        EXPECT_EQ(run.out, quiet ? "" : "wrote " + work_ + "out.png (" + kModes[c.mode].name + ")\n") << c.options;
        EXPECT_EQ(run.err, c.line) << c.options;
    }
    const HostRun all = RunHost("run " + work_ + "in.png " + work_ + "all.png --mode All");
    EXPECT_EQ(all.exitCode, 0u) << all.err;
    // With all, the mode's name goes in before the extension: all.png becomes all.red.png and so
    // on, one file for each entry of kModes.
    for (const ModeInfo& mode : kModes) EXPECT_TRUE(Exists(work_ + "all." + mode.name + ".png")) << mode.name;
    // After `--` every argument is a file, one that begins with a dash too.
    CopyTo(work_ + "in.png", work_ + "-x.png");
    const HostRun dashed = RunHost("run --mode red --out-dir " + work_ + "dashed -- " + work_ + "-x.png");
    EXPECT_EQ(dashed.exitCode, 0u) << dashed.err;
    EXPECT_TRUE(Exists(work_ + "dashed\\-x.png")) << dashed.out;
    const HostRun named = RunHost("run --mode red -- " + work_ + "in.png --help");
    EXPECT_EQ(named.exitCode, 1u) << "--help after -- is a file's name, here one that is not there";
    // Usage text here, or an exit code of 0 above, would mean that --help had still been read as
    // an option.
    EXPECT_EQ(named.out.find("usage"), std::string::npos) << named.out;
}

}  // namespace
