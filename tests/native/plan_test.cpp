// The plan of a run over real files, as any platform builds it: what a
// batch's patterns, folders and lists expand to, and every refusal the
// plan decides before anything is written. On the native file system,
// where names differ only in case are still one name to the plan, as on
// Windows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/format/image_format.h"
#include "host/plan/input_files.h"
#include "host/plan/output_names.h"
#include "host/plan/run_plan.h"
#include "tests/common/image_bytes.h"

namespace {

using image_bytes::Gif;
using image_bytes::Png;

// A folder of its own for one test, removed with everything in it.
class Folder {
   public:
    Folder() {
        char name[] = "/tmp/quarvelton-plan-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Folder() { (void)system(("rm -rf '" + path_ + "'").c_str()); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::wstring operator/(const std::string& name) const { return Wide(path_ + "/" + name); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }
    void Make(const std::string& name) const { mkdir((path_ + "/" + name).c_str(), 0755); }
    void Link(const std::string& name, const std::string& target) const {
        ASSERT_EQ(symlink((path_ + "/" + target).c_str(), (path_ + "/" + name).c_str()), 0);
    }
    void ReadOnly(const std::string& name) const { chmod((path_ + "/" + name).c_str(), 0444); }
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

   private:
    std::string path_;
};

struct Expanded {
    bool ok = false;
    std::vector<std::wstring> inputs;  // each as "path|subfolder"
    std::vector<std::wstring> notes;
    std::wstring failure;
};

Expanded Expand(const std::vector<std::wstring>& arguments, bool recursive, const std::wstring& outDirectory) {
    Expanded result;
    std::vector<InputFile> inputs;
    std::vector<Diagnostic> notes;
    Diagnostic failure;
    result.ok = ExpandInputs(arguments, recursive, outDirectory, &inputs, &notes, &failure);
    for (const InputFile& input : inputs) result.inputs.push_back(input.path + L"|" + input.subfolder);
    for (const Diagnostic& note : notes) result.notes.push_back(note.file + L": " + note.what);
    result.failure = failure.what + (failure.detail.empty() ? L"" : L": " + failure.detail);
    return result;
}

TEST(Plan, ExpandsPatternsFoldersAndListsAsAUserNamesThem) {
    Folder d;
    d.Make("in");
    d.Make("in/sub");
    d.Make("out");
    for (const char* name : {"in/b10.png", "in/b2.png", "in/A.png", "in/sub/c.gif"}) d.Write(name, Png(2, 2));
    d.Write("in/notes.txt", "text");
    d.Link("in/sub/up", "in");  // a way back up: taken once
    d.Link("in/out", "out");    // the output folder, reached from the input: never taken

    const std::wstring in = d / "in";
    const Expanded pattern = Expand({in + L"/*"}, false, d / "out");
    ASSERT_TRUE(pattern.ok) << pattern.failure;
    EXPECT_EQ(pattern.inputs, (std::vector<std::wstring>{in + L"/A.png|", in + L"/b2.png|", in + L"/b10.png|"}));
    EXPECT_EQ(pattern.notes, std::vector<std::wstring>{in + L"/notes.txt: skipped: not an image format the host reads"});

    const Expanded tree = Expand({in}, true, d / "out");
    ASSERT_TRUE(tree.ok) << tree.failure;
    EXPECT_EQ(tree.inputs, (std::vector<std::wstring>{in + L"/A.png|", in + L"/b2.png|", in + L"/b10.png|",
                                                      in + L"/sub/c.gif|sub\\"}));
    EXPECT_EQ(tree.notes, (std::vector<std::wstring>{
                              in + L"/notes.txt: skipped: not an image format the host reads",
                              in + L"/out/: skipped: it is the output folder, which is not read as input",
                              in + L"/sub/up/: skipped: a folder already taken (reached again through a link)"}));

    d.Write("list.txt", "\xEF\xBB\xBF" + std::string(in.begin(), in.end()) + "/A.png\r\n  \r\n");
    const Expanded list = Expand({L"@" + (d / "list.txt")}, false, d / "out");
    EXPECT_EQ(list.inputs, std::vector<std::wstring>{in + L"/A.png|"});

    const struct {
        std::vector<std::wstring> arguments;
        std::wstring failure;
    } refused[] = {
        {{in + L"/*.bmp"}, L"no file matches it"},
        {{L"@" + (d / "missing.txt")}, L"cannot read the list: No such file or directory"},
    };
    for (const auto& c : refused) EXPECT_EQ(Expand(c.arguments, false, L"").failure, c.failure) << c.arguments[0];
}

TEST(Plan, ListsAreUtf8OrUtf16WithItsMarkAndNothingElse) {
    std::vector<std::wstring> lines;
    EXPECT_TRUE(ListLines(std::string("\xFF\xFE" "a\0.\0p\0n\0g\0\n\0", 14), &lines));
    EXPECT_EQ(lines, std::vector<std::wstring>{L"a.png"});
    // UTF-16 without its mark is refused, not read as a name full of NULs.
    EXPECT_FALSE(ListLines(std::string("a\0.\0p\0n\0g\0", 10), &lines));
    EXPECT_FALSE(ListLines(std::string("\xFF\xFE" "a", 3), &lines));  // half a character
}

// The plan of `run` over `inputs` into `request`, looked at and decided:
// its lines, and each output as "OUT:replaces|skipped|new", each input's
// refusal as "IN refused: REASON".
struct Decided {
    std::vector<std::wstring> lines;
    std::vector<std::wstring> outputs;
    RunPlan plan;
};

Decided Decide(const OutputRequest& request, const std::vector<std::wstring>& inputs) {
    std::vector<InputFile> files;
    for (const std::wstring& input : inputs) files.push_back({input, L""});
    Decided decided;
    decided.plan = PlanOutputs(request, files);
    LookAtFiles(&decided.plan);
    for (const Diagnostic& line : DecidePlan(&decided.plan)) decided.lines.push_back(line.file + L": " + line.what);
    for (const PlannedInput& input : decided.plan.inputs) {
        if (input.refused) decided.outputs.push_back(input.path + L" refused: " + input.refused->what);
        for (const PlannedOutput& output : input.outputs) {
            decided.outputs.push_back(output.out + (output.replaces ? L":replaces" : output.skipped ? L":skipped" : L":new"));
        }
    }
    return decided;
}

TEST(Plan, DecidesWhatMayBeWrittenBeforeAnythingIs) {
    Folder d;
    d.Make("out");
    d.Write("p.png", Png(640, 480));
    d.Write("p.gif", Gif(3, 3));
    d.Write("q.bmp", image_bytes::Bmp(3, 3));
    d.Write("out/p.png", "old");
    d.Write("locked.png", "old");
    d.ReadOnly("locked.png");

    OutputRequest batch;
    batch.outDirectory = d / "out";
    const Decided exists = Decide(batch, {d / "p.png"});
    EXPECT_EQ(exists.lines, std::vector<std::wstring>{d / "out/p.png" + L": will not replace it, as it exists: "
                                                                         L"--overwrite replaces such files, --skip-existing leaves them"});
    // The plan read the header once: the run admits the input by it.
    EXPECT_EQ(exists.plan.inputs[0].header.pixels, 640u * 480u);
    EXPECT_TRUE(exists.plan.inputs[0].identified);

    batch.overwrite = true;
    EXPECT_EQ(Decide(batch, {d / "p.png"}).outputs, std::vector<std::wstring>{d / "out/p.png" + L":replaces"});
    batch.overwrite = false;
    batch.skipExisting = true;
    EXPECT_EQ(Decide(batch, {d / "p.png", d / "q.bmp"}).outputs,
              (std::vector<std::wstring>{d / "out/p.png" + L":skipped", d / "out/q.bmp" + L":new"}));

    // Two inputs of one name (GIF is written as PNG; case does not count):
    // one output, refused, and a template that keeps them apart.
    OutputRequest clash;
    clash.outDirectory = d / "new";
    d.Write("P.png", Png(1, 1));
    EXPECT_EQ(Decide(clash, {d / "p.gif", d / "P.png"}).lines,
              std::vector<std::wstring>{L": the outputs of " + (d / "p.gif") + L" and " + (d / "P.png") +
                                        L" would both be " + (d / "new/P.png")});
    clash.nameTemplate = L"{stem}-{ext}";
    EXPECT_EQ(Decide(clash, {d / "p.gif", d / "P.png"}).outputs,
              (std::vector<std::wstring>{d / "new/p-gif.png:new", d / "new/P-png.png:new"}));

    OutputRequest one;
    const struct {
        std::wstring in, out;
        std::vector<std::wstring> lines, outputs;
    } cases[] = {
        {d / "p.png", d / "p.png", {d / "p.png" + L": will not write it over the input " + (d / "p.png")}, {}},
        {d / "p.png", d / "locked.png", {d / "locked.png" + L": will not replace it: it is read-only"}, {}},
        {d / "p.png", d / "out", {d / "out" + L": cannot write it: it is a folder"}, {}},
        {d / "p.png", d / "out/p.png", {}, {d / "out/p.png:replaces"}},  // run IN OUT replaces OUT
        {d / "p.png", d / "q.webp", {},
         {d / "p.png refused: unknown output format (use " + ExtensionList(true) + L")", d / "q.webp:new"}},
    };
    for (const auto& c : cases) {
        one.out = c.out;
        const Decided decided = Decide(one, {c.in});
        EXPECT_EQ(decided.lines, c.lines) << c.out.size();
        if (!c.outputs.empty()) {
            EXPECT_EQ(decided.outputs, c.outputs) << c.out.size();
        }
    }
}

TEST(Plan, KnowsDeviceNamesOnBothSidesWithoutOpeningThem) {
    OutputRequest one;
    one.out = L"NUL.png";
    const Decided output = Decide(one, {L"/nonexistent/a.png"});
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_EQ(output.lines[0].rfind(L"NUL.png: ", 0), 0u) << output.lines[0];

    one.out = L"/tmp/b.png";
    const Decided input = Decide(one, {L"COM9"});
    EXPECT_TRUE(input.lines.empty());  // the input fails alone, the batch goes on
    ASSERT_TRUE(input.plan.inputs[0].refused);
    EXPECT_EQ(input.plan.inputs[0].refused->file, L"COM9");
    EXPECT_FALSE(input.plan.inputs[0].header.opened);
}

}  // namespace
