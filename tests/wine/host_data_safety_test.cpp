// No run loses or silently changes a user's file: any name, any length,
// replacing only what it may, never half-written.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

TEST_F(Host, AnyFileNameInAndOut) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    // The names hold characters of two, three and four bytes in UTF-8, and the last is a surrogate
    // pair in UTF-16, so each puts another length through the conversions.
    const std::string names[] = {"caf\xC3\xA9", "\xED\x95\x9C\xEA\xB8\x80", "\xF0\x9F\x8E\xA8"};  // café, 한글, 🎨
    for (const std::string& name : names) {
        CopyTo(work_ + "in.png", work_ + name + ".png");
        const std::string out = work_ + name + " out.png";
        const HostRun run = RunHost("run \"" + work_ + name + ".png\" \"" + out + "\" --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.out.find("wrote " + out + " (red)"), std::string::npos) << run.out;
        int w, h;
        EXPECT_EQ(Load(out, &w, &h), Expected(sample, 0)) << name;
    }
    // Converting é to an 8-bit code page that lacks it can quietly give a plain e, so a host that
    // took the name through such a step would leave a file that starts with cafe.
    EXPECT_TRUE(FilesStartingWith(work_, "cafe").empty()) << "a name was changed";
    // The settings directory is the one 8-bit string: one that code page 932 cannot hold is refused.
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir \"" + work_ + names[1] + "\"");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.err.find("ANSI code page"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(work_ + "out.png"));
    EXPECT_FALSE(Exists(work_ + names[1])) << "the refused directory was made";
}

TEST_F(Host, AnOutputPathOf300Characters) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    // Folders of up to 60 characters to 280 in all, whatever work_'s length.
    std::string directory = work_;
    // Each pass adds one folder and leaves room for its separator. With a work_ of 50 characters
    // the length goes 111, 172, 233, and then 280 - 233 - 1 = 46 letters and the separator give
    // 280.
    while (directory.size() < 280) {
        directory += std::string(std::min<size_t>(60, 280 - directory.size() - 1), 'd') + "\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(directory)).c_str(), nullptr)) << GetLastError();
    }
    // From 280, 300 - 280 - 4 = 16 letters and the four characters of .png make 300.
    const std::string out = directory + std::string(300 - directory.size() - 4, 'o') + ".png";
    ASSERT_EQ(out.size(), 300u);
    // OUT is given without the prefix here: the host has to cope with the length by itself.
    const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode green");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    int w, h;
    EXPECT_EQ(Load("\\\\?\\" + out, &w, &h), Expected(sample, 1));
    EXPECT_EQ(FilesStartingWith("\\\\?\\" + directory, "o").size(), 1u) << "a temporary file was left";
    // And a failure there leaves nothing either.
    const HostRun failed = RunHost("run " + work_ + "missing.png " + out + ".bmp --mode green");
    EXPECT_NE(failed.exitCode, 0u);
    // The refused OUT is the first one's name plus .bmp, so a file left by this run would also
    // start with o; the one match is still the output of the run before.
    EXPECT_EQ(FilesStartingWith("\\\\?\\" + directory, "o").size(), 1u);
}

TEST_F(Host, AnExistingOutputIsOnlyEverTheOldFileOrTheNewOne) {
    // Large enough that writing it takes a while, so that a file written in
    // place would be seen half done.
    const int width = 3000, height = 3000;
    std::vector<uint8_t> rgb(size_t{3} * width * height);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, rgb.data()));
    const std::string out = work_ + "out.bmp";
    {
        FILE* old = fopen(out.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        fputs("the old file", old);
        fclose(old);
    }
    // These are the 12 bytes of text just written; the new file has over 27,000,000, so the two
    // sizes cannot be confused.
    const int64_t before = SizeOf(out);
    std::vector<int64_t> seen;  // every size OUT was seen with, in order
    const HostRun run = RunHost("run " + work_ + "in.bmp " + out + " --dir " + settings_, [&](HANDLE process) {
        // A wait of 0 returns at once, so the loop looks at OUT as often as it can until the
        // process ends, and only changes of size are kept.
        while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            const int64_t now = SizeOf(out);
            if (seen.empty() || seen.back() != now) seen.push_back(now);
        }
    });
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const int64_t after = SizeOf(out);
    EXPECT_GT(after, int64_t{3} * width * height);
    // Written in place, the file would be seen growing from nothing.
    for (int64_t size : seen) EXPECT_TRUE(size == before || size == after) << "OUT was seen with " << size << " bytes";
}

// Runs that could lose or change a user's file, each in a folder of its own
// holding copies of one PNG: what must be refused, and what must be written.
TEST_F(Host, NoRunLosesOrSilentlyChangesAUsersFile) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string original = ReadWholeFile(work_ + "sample.png");

    // The case's folder (with a final '\') in; the arguments out, after any setup.
    using Arguments = std::function<std::string(const std::string& folder)>;
    // The text is captured by value because the returned function outlives this call. Only {D} is
    // replaced, so {stem} and {ext} reach the host as they are.
    auto plain = [](std::string text) {
        return [text](const std::string& folder) { return Replaced(text, "{D}", folder); };
    };
    // A file listed in neither absent nor written must come through unchanged, so a refused case
    // needs little more than its message. In the --mode all case, x.png in red would be x.red.png,
    // which is the second input; the whole batch is refused, so x.green.png must not appear
    // either. An empty message accepts any stderr.
    const struct {
        const char* what;
        std::vector<std::string> files;  // copies of the sample, made first
        Arguments arguments;
        DWORD exitCode;
        const char* message;             // in stderr
        std::vector<std::string> absent;  // files that must not exist afterwards
        std::vector<std::string> written;  // files that must hold the red view afterwards
    } cases[] = {
        {"an output that is another input of the batch",
         {"d\\photo.png", "d\\photo.gif", "d\\pic.jpg", "d\\pic.jpeg"},
         plain("run {D}d\\photo.png {D}d\\photo.gif {D}d\\pic.jpg {D}d\\pic.jpeg --out-dir {D}d --mode red"), 1,
         "over the input", {}, {}},
        {"two inputs of one name into one folder", {"a\\x.png", "b\\x.png"},
         plain("run {D}a\\x.png {D}b\\x.png --out-dir {D}o --mode red"), 1, "would both be", {"o\\x.png"}, {}},
        {"OUT the input through its 8.3 short name", {"long name of the input.png"},
         [](const std::string& folder) {
             // The folder's short form and the file's own short name: Wine's GetShortPathNameW
             // fails now and then for a file that FindFirstFileW finds with its short name.
             WIN32_FIND_DATAW found{};
             // The search gives both names of the file; the short one is empty where the volume
             // makes none, which the check below reports.
             const HANDLE search = FindFirstFileW(Wide(folder + "long name of the input.png").c_str(), &found);
             if (search != INVALID_HANDLE_VALUE) FindClose(search);
             EXPECT_NE(found.cAlternateFileName[0], L'\0') << "no short name for the input";
             wchar_t shortFolder[MAX_PATH] = L"";
             GetShortPathNameW(Wide(folder).c_str(), shortFolder, MAX_PATH);
             const std::wstring shortName = std::wstring(shortFolder) + found.cAlternateFileName;
             // One UTF-16 unit needs at most three bytes in UTF-8, so four for each is room
             // enough. The length of -1 below converts the terminating zero too, which lets the
             // buffer be joined as a C string.
             char utf8[MAX_PATH * 4];
             WideCharToMultiByte(CP_UTF8, 0, shortName.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
             return "run \"" + folder + "long name of the input.png\" \"" + utf8 + "\" --mode red";
         },
         1, "over the input", {}, {}},
        {"OUT the input through a hard link", {"in.png"},
         [](const std::string& folder) {
             // Both names are equal entries for one file and neither path leads to the other, so
             // comparing or resolving the texts would not reveal it; the identity of the files has
             // to be compared.
             CreateHardLinkW(Wide(folder + "link.png").c_str(), Wide(folder + "in.png").c_str(), nullptr);
             return "run " + folder + "in.png " + folder + "link.png --mode red";
         },
         1, "over the input", {}, {}},
        {"OUT the input in other case and through ..", {"in.png"},
         plain("run {D}in.png {D}sub\\..\\IN.PNG --mode red"), 1, "over the input", {}, {}},
        {"a view of --mode all that is another input", {"d\\x.png", "d\\x.red.png"},
         plain("run {D}d\\x.png {D}d\\x.red.png --out-dir {D}d --mode all"), 1, "over the input",
         {"d\\x.green.png", "d\\x.red.red.png"}, {}},
        {"a read-only OUT", {"in.png", "ro.png"},
         [](const std::string& folder) {
             // The copy is there already, because the arguments are asked for after the case's
             // files are made.
             SetFileAttributesW(Wide(folder + "ro.png").c_str(), FILE_ATTRIBUTE_READONLY);
             return "run " + folder + "in.png " + folder + "ro.png --mode red";
         },
         1, "it is read-only", {}, {}},
        {"a batch over a file that exists", {"in.png", "o\\in.png"}, plain("run {D}in.png --out-dir {D}o --mode red"),
         1, "--overwrite", {}, {}},
        {"a batch over a file that exists, with --overwrite", {"in.png", "o\\in.png"},
         plain("run {D}in.png --out-dir {D}o --mode red --overwrite"), 0, "", {}, {"o\\in.png"}},
        {"run IN OUT over an OUT that exists", {"in.png", "out.png"}, plain("run {D}in.png {D}out.png --mode red"), 0,
         "", {}, {"out.png"}},
        {"OUT named aux", {"in.png"}, plain("run {D}in.png {D}aux.bmp --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named com1", {"in.png"}, plain("run {D}in.png {D}com1.tif --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named LPT1", {"in.png"}, plain("run {D}in.png {D}LPT1.jpg --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named NUL", {"in.png"}, plain("run {D}in.png {D}NUL.png --mode red"), 1, "reserved device name", {}, {}},
        {"two inputs whose names differ only in case into one folder", {"a\\Photo.png", "b\\PHOTO.png"},
         plain("run {D}a\\Photo.png {D}b\\PHOTO.png --out-dir {D}o --mode red"), 1, "would both be",
         {"o\\Photo.png", "o\\PHOTO.png"}, {}},
        {"the temporaries two killed runs left beside OUT", {"in.png", "out.png.partial", "out.png.partial-1"},
         plain("run {D}in.png {D}out.png --mode red"), 0, "", {"out.png.partial", "out.png.partial-1"}, {"out.png"}},
        {"a file of the temporary's name that is not an image of OUT's format", {"in.png", "out.bmp.partial"},
         plain("run {D}in.png {D}out.bmp --mode red"), 0, "", {}, {"out.bmp"}},
        {"an empty temporary a run killed before its encoder wrote left beside OUT", {"in.png"},
         [](const std::string& folder) {
             // An empty file has no header to tell its format by, yet it counts as a leftover and
             // has to go. The case above is the contrast: a PNG under the name out.bmp.partial is
             // not a BMP, so it is kept as the user's.
             WriteBytes(folder + "out.png.partial", "");
             return "run " + folder + "in.png " + folder + "out.png --mode red";
         },
         0, "", {"out.png.partial"}, {"out.png"}},
        // A stopped batch run again: what is complete stays, the rest is
        // written, and what the stopped run left half done goes.
        {"a stopped batch finished with --skip-existing", {"a.png", "b.png", "o\\a.png", "o\\a.png.partial"},
         [](const std::string& folder) {
             // The folder o exists by now, since o\a.png was copied first. The two leftovers
             // differ: a whole PNG beside an output that is skipped, and an empty file beside one
             // still to be written.
             WriteBytes(folder + "o\\b.png.partial", "");
             return "run " + folder + "a.png " + folder + "b.png --out-dir " + folder + "o --mode red --skip-existing";
         },
         0, "o\\a.png: skipped: it exists (--skip-existing)", {"o\\a.png.partial", "o\\b.png.partial"}, {"o\\b.png"}},
        {"--skip-existing over an output that is an input", {"d\\x.png", "d\\x.red.png"},
         plain("run {D}d\\x.png --out-dir {D}d --mode all --skip-existing"), 0, "skipped: it exists",
         {"d\\x.red.red.png"}, {}},
        {"OUT named NUL:", {"in.png"}, plain("run {D}in.png NUL: --mode red"), 1, "NUL:: a reserved device name", {}, {}},
        {"OUT named COM9", {"in.png"}, plain("run {D}in.png {D}COM9.png --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named lpt9", {"in.png"}, plain("run {D}in.png {D}lpt9.bmp --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named COM with a superscript one", {"in.png"}, plain("run {D}in.png {D}COM\xC2\xB9.png --mode red"), 1,
         "reserved device name", {}, {}},
        {"two inputs of one stem kept apart by --name", {"d\\p.png", "d\\p.gif"},
         plain("run {D}d\\p.png {D}d\\p.gif --out-dir {D}o --mode red --name {stem}-{ext}"), 0, "", {},
         {"o\\p-png.png", "o\\p-gif.png"}},
        {"a run that writes nothing makes no output folder", {"in.png"},
         plain("run {D}missing.png --out-dir {D}o --mode red"), 1, "missing.png", {"o"}, {}},
        {"a saved mode in a settings folder that cannot be made", {"in.png"},
         plain("run {D}in.png {D}out.png --dir {D}in.png\\settings\\"), 0, "", {}, {"out.png"}},
    };
    for (const auto& c : cases) {
        const std::string folder = NewSettingsDirectory();
        for (const std::string& file : c.files) {
            const size_t slash = file.find('\\');
            // Only one level of folder is made, so a name in the table may hold one separator at
            // most. For a second file in the same folder the call fails and the existing folder is
            // used.
            if (slash != std::string::npos) CreateDirectoryA((folder + file.substr(0, slash)).c_str(), nullptr);
            CopyTo(work_ + "sample.png", folder + file);
        }
        const HostRun run = RunHost(c.arguments(folder));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // The user never named a temporary, so no message may mention one, not even in the cases
        // where an old one is cleaned up.
        EXPECT_EQ(run.err.find(".partial"), std::string::npos) << c.what << ": " << run.err;
        // A failing case must be refused as a whole before its first output, so a batch may not
        // report even the files that had no conflict.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "") << c.what << ": nothing may be written";
        }
        const auto listed = [](const std::vector<std::string>& files, const std::string& file) {
            return std::find(files.begin(), files.end(), file) != files.end();
        };
        for (const std::string& file : c.files) {
            if (listed(c.written, file) || listed(c.absent, file)) continue;
            EXPECT_EQ(ReadWholeFile(folder + file), original) << c.what << ": " << file << " changed";
        }
        for (const std::string& file : c.absent) EXPECT_FALSE(Exists(folder + file)) << c.what << ": " << file;
        for (const std::string& file : c.written) {
            int w, h;
            // Pixels are compared, not file bytes. The last case gives no --mode and still expects
            // red, which is therefore the mode a run uses when its settings folder cannot be made.
            EXPECT_EQ(Load(folder + file, &w, &h), Expected(sample, Red)) << c.what << ": " << file;
        }
        // The empty prefix lists every name in the case's folder and in d and o, where outputs go.
        // A planted temporary passes only if the case does not want it gone: out.bmp.partial may
        // stay, o\a.png.partial may not.
        for (const std::string& sub : {std::string(), std::string("d\\"), std::string("o\\")}) {
            for (const std::string& name : FilesStartingWith(folder + sub, "")) {
                if (listed(c.files, sub + name) && !listed(c.absent, sub + name)) continue;  // the user's own
                EXPECT_EQ(name.find(".partial"), std::string::npos) << c.what << ": " << sub << name << " was left";
            }
        }
        // Clearing the attribute lets the read-only file be deleted later; in the other cases
        // there is no ro.png and the call just fails.
        SetFileAttributesW(Wide(folder + "ro.png").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file that appears at OUT while the run writes (another program saved
// it there after the run was planned) is not replaced: the run fails.
TEST_F(Host, AFileThatAppearsAtOutWhileTheRunWritesIsKept) {
    const int width = 2000, height = 1500;
    std::vector<uint8_t> noise(size_t{3} * width * height);
    uint32_t state = 1;
    // Noise hardly compresses, so the PNG takes long to write and the callback has time to act.
    // The unsigned state wraps by definition and gives the same bytes each time, the first being
    // 1103527590 >> 24 = 65. The top bits are used because the low bits of such a generator repeat
    // quickly.
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, noise.data()));
    const std::string out = work_ + "out.png";
    bool placed = false;
    const HostRun run = RunHost("run " + work_ + "in.bmp " + out + " --mode cyan", [&](HANDLE process) {
        while (!placed && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            // The temporary's presence shows that planning is over and writing has begun. Placed
            // earlier, the file could be one the run already knew of and may replace, and the test
            // would prove nothing.
            if (!Exists(out + ".partial")) continue;
            WriteBytes(out, "saved by another program");
            placed = true;
        }
    });
    // If the run ended before its temporary was noticed, nothing was placed and the checks below
    // would say nothing about the rule.
    ASSERT_TRUE(placed) << "the run never wrote its temporary file";
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write " + out), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), "saved by another program");
    // The failure also has to take the host's own temporary with it.
    EXPECT_FALSE(Exists(out + ".partial"));
}

}  // namespace
