// What a batch takes as its inputs: patterns, lists, folders, with
// --recursive.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

// The ways a batch names its inputs: patterns, expanded and sorted as
// Explorer sorts; @LIST files of UTF-8 paths; folders, and with --recursive
// a tree of three levels into the same subfolders, as the folders a
// pattern matches. A pattern skips what is not an image as a folder does.
// Each run reaches exactly the expected files, in order.
TEST_F(Host, PatternsListsAndFoldersReachExactlyTheirFiles) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    const std::string tree = work_ + "tree\\";
    for (const char* folder : {"", "a\\", "a\\b\\"}) CreateDirectoryA((tree + folder).c_str(), nullptr);
    for (const char* name : {"x1.png", "x10.png", "x2.png", "y.bmp", "a\\in a.png", "a\\b\\deep.jpg"}) {
        ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
        CopyTo(work_ + "sample.png", tree + name);
    }
    CopyTo(work_ + "sample.png", tree + "caf\xC3\xA9.png");
    // A folder a pattern matches is no input.
    CreateDirectoryA((tree + "x5.png").c_str(), nullptr);
    WriteBytes(tree + "notes.txt", "not an image, and not taken for one\n");
    WriteBytes(work_ + "list.txt", "\xEF\xBB\xBF" + tree + "x2.png\r\n\r\n" + tree + "caf\xC3\xA9.png\n");

    // The lines a run printed, without what is common to them.
    const auto wrote = [](const std::string& out, const std::string& folder) {
        std::vector<std::string> names;
        for (size_t at = 0; (at = out.find("wrote " + folder, at)) != std::string::npos;) {
            const size_t from = at + 6 + folder.size(), end = out.find(" (", from);
            names.push_back(out.substr(from, end - from));
            at = end;
        }
        return names;
    };
    const struct {
        std::string arguments;
        std::vector<std::string> outputs;  // under the case's --out-dir, in the order written
    } cases[] = {
        {"\"" + tree + "x*.png\"", {"x1.png", "x2.png", "x10.png"}},
        {"\"" + tree + "x?.png\" \"" + tree + "*.bmp\"", {"x1.png", "x2.png", "y.bmp"}},
        {"@" + work_ + "list.txt", {"x2.png", "caf\xC3\xA9.png"}},
        {tree, {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp"}},
        {tree + " --recursive",
         {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp", "a\\in a.png", "a\\b\\deep.jpg"}},
        {"\"" + tree + "*\"", {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp"}},
        {"\"" + tree + "*\" --recursive",
         {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp", "a\\in a.png", "a\\b\\deep.jpg"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        const std::string views = work_ + "views" + std::to_string(++run) + "\\";
        const HostRun result = RunHost("run " + c.arguments + " --out-dir " + views + " --mode red");
        ASSERT_EQ(result.exitCode, 0u) << c.arguments << ": " << result.err;
        EXPECT_EQ(wrote(result.out, views), c.outputs) << c.arguments << ":\n" << result.out;
        for (const std::string& output : c.outputs) EXPECT_TRUE(Exists(views + output)) << views + output;
    }
    // What a folder or a pattern holds besides images is named, and quietly not with --quiet.
    const HostRun named = RunHost("run \"" + tree + "*\" --out-dir " + work_ + "views-named --mode red");
    EXPECT_EQ(named.err, "quarvelton-host: " + tree + "notes.txt: skipped: not an image format the host reads\n");
    const HostRun quiet = RunHost("run " + tree + " --out-dir " + work_ + "views-quiet --mode red --quiet");
    EXPECT_EQ(quiet.exitCode, 0u);
    EXPECT_EQ(quiet.out + quiet.err, "");
    const HostRun none = RunHost("run \"" + tree + "q*.png\" --out-dir " + work_ + "none --mode red");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_NE(none.err.find(tree + "q*.png: no file matches it"), std::string::npos) << none.err;
    EXPECT_FALSE(Exists(work_ + "none"));
}

// The lines of a list as editors and shells write them: UTF-8 with or
// without its mark, UTF-16 with its mark (PowerShell 5's >); a name with the
// spaces and dots Windows drops at its end, blank lines; the system's code
// page (932 here), as `dir /b > list.txt` writes it. A list in none of them
// is named as such.
TEST_F(Host, ListsInEveryEncodingAndNamesAsWindowsTakesThem) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_bmp((work_ + "c d.bmp").c_str(), width, height, 3, sample.data()));
    ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
    CopyTo(work_ + "sample.png", work_ + "caf\xC3\xA9.png");  // stb's narrow names are not UTF-8
    const std::string lines = work_ + "c d.bmp \r\n   \r\n" + work_ + "caf\xC3\xA9.png.\r\n";
    std::string utf16 = "\xFF\xFE";
    for (wchar_t c : Wide(lines)) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const struct {
        const char* what;
        std::string bytes;
    } lists[] = {{"UTF-8", lines}, {"UTF-8 with its mark", "\xEF\xBB\xBF" + lines}, {"UTF-16 with its mark", utf16}};
    int run = 0;
    for (const auto& c : lists) {
        WriteBytes(work_ + "list.txt", c.bytes);
        const std::string views = work_ + "views" + std::to_string(++run) + "\\";
        const HostRun result = RunHost("run @" + work_ + "list.txt --out-dir " + views + " --mode red");
        EXPECT_EQ(result.exitCode, 0u) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "wrote " + views + "c d.bmp (red)\nwrote " + views + "caf\xC3\xA9.png (red)\n") << c.what;
        EXPECT_EQ(result.err, "") << c.what;
    }
    CopyTo(work_ + "sample.png", work_ + "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png");  // テスト
    WriteBytes(work_ + "list.txt", work_ + "\x83\x65\x83\x58\x83\x67.png\r\n");  // テスト in code page 932
    const std::string views = work_ + "views-932\\";
    const HostRun ansi = RunHost("run @" + work_ + "list.txt --out-dir " + views + " --mode red");
    EXPECT_EQ(ansi.exitCode, 0u) << ansi.err;
    EXPECT_EQ(ansi.out, "wrote " + views + "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png (red)\n");
    // A lead byte of 932 without its trail byte; UTF-16 without its mark.
    for (const std::string& bytes : {work_ + "\x83\x20.png\r\n", utf16.substr(2)}) {
        WriteBytes(work_ + "list.txt", bytes);
        const HostRun other = RunHost("run @" + work_ + "list.txt --out-dir " + work_ + "none --mode red");
        EXPECT_EQ(other.exitCode, 1u);
        EXPECT_NE(other.err.find("list.txt: the list is not text: neither UTF-8, nor UTF-16"), std::string::npos)
            << other.err;
        EXPECT_FALSE(Exists(work_ + "none"));
    }
}

// A folder walked with --recursive never yields the output folder inside it,
// so a second run over it with --overwrite does what the first did; a link
// back up is the shell test's (it needs a Unix link). Device names are
// called so, as output folder and as input.
TEST_F(Host, TheOutputFolderAndDeviceNamesAreNoInputs) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    const std::string tree = work_ + "tree\\";
    CreateDirectoryA(tree.c_str(), nullptr);
    ASSERT_TRUE(stbi_write_png((tree + "a.png").c_str(), width, height, 3, sample.data(), width * 3));
    for (const char* extra : {"", " --overwrite"}) {
        const HostRun run = RunHost("run " + tree + " --recursive --out-dir " + tree + "out --mode red" + extra);
        EXPECT_EQ(run.exitCode, 0u) << extra << ": " << run.err;
        EXPECT_EQ(run.out, "wrote " + tree + "out\\a.png (red)\n") << extra;
        EXPECT_FALSE(Exists(tree + "out\\out")) << extra;
    }
    const HostRun folder = RunHost("run " + tree + "a.png --out-dir " + work_ + "aux --mode red");
    EXPECT_EQ(folder.exitCode, 1u);
    EXPECT_EQ(folder.err, "quarvelton-host: " + work_ + "aux: a reserved device name in Windows, not a folder\n");
    // As an input typed or listed, in the same one line, the others converted.
    WriteBytes(work_ + "devices.txt", work_ + "aux.png\r\n" + tree + "a.png\r\n");
    for (const std::string& inputs : {work_ + "aux.png", "@" + work_ + "devices.txt"}) {
        const HostRun input = RunHost("run " + inputs + " --out-dir " + work_ + "from-devices --mode red --overwrite");
        EXPECT_EQ(input.exitCode, 1u);
        EXPECT_EQ(input.err, "quarvelton-host: " + work_ + "aux.png: a reserved device name in Windows, not a file\n" +
                                 (inputs[0] == '@' ? "quarvelton-host: 1 of the outputs could not be written\n" : ""));
    }
    EXPECT_TRUE(Exists(work_ + "from-devices\\a.png"));
}

}  // namespace
