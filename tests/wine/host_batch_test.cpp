// Batches: many files, many jobs, progress, and a file that fails among
// others.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

TEST_F(Host, ABatchGoesOnPastAFileThatFails) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "a.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "c.bmp").c_str(), width, height, 3, sample.data()));
    WriteSettingsFile(work_, "not an image");
    CopyTo(work_ + "quarvelton.dat", work_ + "b.png");
    const std::string outDir = work_ + "views";
    const HostRun run = RunHost("run " + work_ + "a.png " + work_ + "b.png " + work_ + "c.bmp --out-dir " + outDir +
                                " --mode all");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("b.png"), std::string::npos) << run.err;
    int w, h;
    for (int mode = 0; mode < kModeCount; ++mode) {
        EXPECT_EQ(Load(outDir + "\\a." + kModes[mode].name + ".png", &w, &h), Expected(sample, mode)) << mode;
        EXPECT_EQ(Load(outDir + "\\c." + kModes[mode].name + ".bmp", &w, &h), Expected(sample, mode)) << mode;
        EXPECT_FALSE(Exists(outDir + "\\b." + kModes[mode].name + ".png"));
    }
    EXPECT_TRUE(FilesStartingWith(outDir + "\\", "b.").empty());
}

// Whatever step of one input's conversion runs out of memory, held or row
// by row, that input fails in its own line; the inputs around it are
// written, the summary and the status count it, and the run leaves no
// temporary file and no settings folder behind. Memory that runs out while
// the rows are being held only sends the input row by row.
TEST_F(Host, AnInputThatRunsOutOfMemoryAtAnyStepFailsAlone) {
    hostVariable_ = "QUARVELTON_HOST_FAULTS";
    const std::string in = work_ + "in\\";
    CreateDirectoryA(in.c_str(), nullptr);
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((in + "a.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_png((in + "c.png").c_str(), width, height, 3, sample.data(), width * 3));
    // Larger than a budget of 1 MiB: with it, converted alone, row by row.
    const int side = 1024;
    std::vector<uint8_t> large(size_t{3} * side * side);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 13 + i / 3001);
    ASSERT_TRUE(stbi_write_png((in + "b.png").c_str(), side, side, 3, large.data(), side * 3));
    const struct {
        const char* step;
        bool fails;
    } steps[] = {{"open", true}, {"hold", false}, {"filter", true}, {"encode", true}, {"metadata", true}, {"check", true}};
    int run = 0;
    for (const auto& step : steps) {
        for (const char* memory : {"", " --memory 1"}) {
            const std::string what = std::string(step.step) + memory;
            const std::string out = work_ + "out" + std::to_string(++run) + "\\";
            const std::string temporary = NewSettingsDirectory();
            environment_ = {std::string("QUARVELTON_FAULT=") + step.step + ":b.png"};
            const HostRun result = RunHost("run " + in + "*.png --out-dir " + out + " --mode red" + memory, {}, temporary);
            int w, h;
            EXPECT_EQ(Load(out + "a.png", &w, &h), Expected(sample, 0)) << what;
            EXPECT_EQ(Load(out + "c.png", &w, &h), Expected(sample, 0)) << what;
            if (step.fails) {
                EXPECT_EQ(result.exitCode, 1u) << what;
                EXPECT_NE(result.err.find(in + "b.png: not enough memory to "), std::string::npos) << what << result.err;
                EXPECT_NE(result.err.find("1 of the outputs could not be written"), std::string::npos) << what << result.err;
                EXPECT_FALSE(Exists(out + "b.png")) << what;
            } else {
                EXPECT_EQ(result.exitCode, 0u) << what << result.err;
                EXPECT_EQ(Load(out + "b.png", &w, &h), Expected(large, 0)) << what;
            }
            EXPECT_EQ(FilesStartingWith(out, "b.png.").size(), 0u) << what << ": a temporary file was left";
            EXPECT_TRUE(FilesStartingWith(temporary, "").empty()) << what << ": the run's settings folder was left";
        }
    }
}

// On a pipe or a file a batch prints one line a finished file and nothing a
// terminal would be needed for; --quiet prints none of it.
TEST_F(Host, ProgressOnAPipeIsOneLineAFileAndQuietIsNone) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    std::string inputs;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        ASSERT_TRUE(stbi_write_png((work_ + name).c_str(), width, height, 3, sample.data(), width * 3));
        inputs += " " + work_ + name;
    }
    const HostRun run = RunHost("run" + inputs + " --out-dir " + work_ + "views --mode blue");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "wrote " + work_ + "views\\a.png (blue)\nwrote " + work_ + "views\\b.png (blue)\nwrote " + work_ +
                           "views\\c.png (blue)\n");
    EXPECT_EQ(run.err, "");
    const HostRun quiet = RunHost("run" + inputs + " --out-dir " + work_ + "quiet --mode blue --quiet");
    ASSERT_EQ(quiet.exitCode, 0u) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(Exists(work_ + "quiet\\c.png"));
}

// Files decoded and encoded on many threads while the module runs on one:
// the same bytes, the same lines in the same order and the same status as
// with one worker, and a damaged file fails alone. A budget smaller than an
// image converts it row by row, to the same pixels.
TEST_F(Host, ManyJobsGiveTheBytesAndLinesOfOne) {
    const std::string in = work_ + "in\\";
    CreateDirectoryA(in.c_str(), nullptr);
    struct Input {
        const char* name;
        int width, height;
    };
    const Input inputs[] = {{"a.png", 640, 480}, {"b.bmp", 1200, 900}, {"c.jpg", 300, 200}, {"d.png", 7, 5},
                            {"e.bmp", 1, 40},    {"f.png", 999, 1},    {"g.jpg", 800, 600},
                            {"i.png", 1400, 1000}};  // a PNG of several bands, deflated on several threads
    std::vector<std::string> names;
    for (const Input& input : inputs) {
        // A smooth image with noise over it: many colours, so that ink views are not indexed.
        std::vector<uint8_t> rgb(size_t{3} * input.width * input.height);
        for (size_t i = 0; i < rgb.size(); ++i) {
            const size_t pixel = i / 3, x = pixel % input.width, y = pixel / input.width;
            rgb[i] = static_cast<uint8_t>(x * (i % 3 + 1) + y * 2 + (((pixel * 2654435761u) >> 24) & 15));
        }
        const std::string path = in + input.name, type = path.substr(path.size() - 3);
        const bool written =
            type == "png"   ? stbi_write_png(path.c_str(), input.width, input.height, 3, rgb.data(), 0) != 0
            : type == "bmp" ? stbi_write_bmp(path.c_str(), input.width, input.height, 3, rgb.data()) != 0
                            : stbi_write_jpg(path.c_str(), input.width, input.height, 3, rgb.data(), 90) != 0;
        ASSERT_TRUE(written) << path;
        names.push_back(input.name);
    }
    WriteBytes(in + "damaged.png", CorruptedPng(ReadWholeFile(in + "a.png")));
    GifFrame frame{0, 0, 3, 2, {0, 1, 2, 2, 1, 0}};
    WriteBytes(in + "h.gif", MakeGif(5, 4, {frame, frame}));  // a second frame, which gets a line

    for (const char* mode : {"all", "magenta"}) {
        const auto run = [&](const std::string& folder, const std::string& options) {
            const std::string out = work_ + folder + mode;
            HostRun result = RunHost("run " + in + " --out-dir " + out + " --mode " + mode + " " + options);
            result.out = Replaced(result.out, out, "OUT");
            result.err = Replaced(result.err, out, "OUT");
            return result;
        };
        const HostRun one = run("one", "--jobs 1"), eight = run("eight", "--jobs 8");
        const HostRun tight = run("tight", "--jobs 8 --memory 1");
        EXPECT_EQ(one.exitCode, 1u) << one.err;
        for (const HostRun* other : {&eight, &tight}) {
            EXPECT_EQ(other->exitCode, one.exitCode);
            EXPECT_EQ(other->out, one.out);
            EXPECT_EQ(other->err, one.err);
        }
        EXPECT_NE(one.err.find("damaged.png"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("h.gif: only the first of its 2 frames"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("of the outputs could not be written"), std::string::npos) << one.err;
        std::vector<std::string> outputs;  // every output the run named, in its order
        for (size_t at = 0; (at = one.out.find("wrote OUT\\", at)) != std::string::npos;) {
            const size_t from = at + 10;
            outputs.push_back(one.out.substr(from, one.out.find(" (", from) - from));
            at = from;
        }
        const size_t views = std::string(mode) == "all" ? 6 : 1;
        EXPECT_EQ(outputs.size(), views * (names.size() + 1)) << one.out;  // the inputs and the GIF
        for (const std::string& output : outputs) {
            const std::string written = work_ + "one" + mode + "\\" + output;
            const std::string bytes = ReadWholeFile(written);
            ASSERT_FALSE(bytes.empty()) << written;
            EXPECT_EQ(ReadWholeFile(work_ + "eight" + mode + "\\" + output), bytes) << output;
            int w1, h1, w2, h2;
            const std::vector<uint8_t> pixels = Load(written, &w1, &h1);
            EXPECT_FALSE(pixels.empty()) << output;
            EXPECT_EQ(Load(work_ + "tight" + mode + "\\" + output, &w2, &h2), pixels) << output;
        }
        EXPECT_TRUE(FilesStartingWith(work_ + "eight" + mode + "\\", "damaged").empty());
    }
}

// Many tiny files, every other one damaged, so that failures come back from
// the workers out of order and long before the module's turn reaches them:
// every run, at one job or eight, gives the lines and exit status of the
// first, in the order of the inputs. Repeated, as a fault in the order shows
// in some runs only.
TEST_F(Host, FailuresAmongManyFilesComeOutInOrderEveryTime) {
    const std::string in = work_ + "in\\";
    CreateDirectoryA(in.c_str(), nullptr);
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string valid = ReadWholeFile(work_ + "sample.png"), damaged = valid.substr(0, valid.size() / 2);
    for (int i = 0; i < 40; ++i) {
        char name[16];
        snprintf(name, sizeof name, "f%02d.png", i);
        WriteBytes(in + name, i % 2 == 0 ? valid : damaged);
    }
    std::string out, err;
    for (int repeat = 0; repeat < 4; ++repeat) {
        for (const char* jobs : {"1", "8"}) {
            const std::string folder = work_ + "out" + std::to_string(repeat) + "-" + jobs;
            HostRun run = RunHost("run " + in + " --out-dir " + folder + " --mode red --jobs " + jobs);
            ASSERT_EQ(run.exitCode, 1u) << "--jobs " << jobs << ": " << run.err;
            run.out = Replaced(run.out, folder, "OUT");
            if (out.empty()) {
                out = run.out;
                err = run.err;
                continue;
            }
            EXPECT_EQ(run.out, out) << "--jobs " << jobs << ", run " << repeat;
            EXPECT_EQ(run.err, err) << "--jobs " << jobs << ", run " << repeat;
        }
    }
    size_t at = 0;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        snprintf(name, sizeof name, "f%02d.png", i);
        const std::string& lines = i % 2 == 0 ? out : err;
        const size_t found = lines.find(name, i % 2 == 0 ? at : 0);
        EXPECT_NE(found, std::string::npos) << name;
        if (i % 2 == 0 && found != std::string::npos) at = found;
    }
    EXPECT_NE(err.find("20 of the outputs could not be written"), std::string::npos) << err;
}

}  // namespace
