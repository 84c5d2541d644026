// What a batch takes as its inputs: patterns, lists, folders, with
// --recursive.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

// The ways a batch names its inputs: patterns, expanded and sorted as
// Explorer sorts; @LIST files of UTF-8 paths; folders, and with --recursive
// a tree of three levels into the same subfolders. Each run reaches exactly
// the expected files, in order.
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
    };
    int run = 0;
    for (const auto& c : cases) {
        const std::string views = work_ + "views" + std::to_string(++run) + "\\";
        const HostRun result = RunHost("run " + c.arguments + " --out-dir " + views + " --mode red");
        ASSERT_EQ(result.exitCode, 0u) << c.arguments << ": " << result.err;
        EXPECT_EQ(wrote(result.out, views), c.outputs) << c.arguments << ":\n" << result.out;
        for (const std::string& output : c.outputs) EXPECT_TRUE(Exists(views + output)) << views + output;
    }
    const HostRun none = RunHost("run \"" + tree + "q*.png\" --out-dir " + work_ + "none --mode red");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_NE(none.err.find(tree + "q*.png: no file matches it"), std::string::npos) << none.err;
    EXPECT_FALSE(Exists(work_ + "none"));
}

}  // namespace
