// Which mode a run applies: one for the run only, the saved one, all six; and
// the settings folders that carry it.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

TEST_F(Host, EveryModeOverEveryFormatMatchesTheReference) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, sample.data()));
    ASSERT_TRUE(stbi_write_jpg((work_ + "in.jpg").c_str(), width, height, 3, sample.data(), 90));
    // A TIFF, written by the host's own encoder, unchanged.
    const std::string keep = NewSettingsDirectory();
    WriteSettingsFile(keep, "12");
    ASSERT_EQ(RunHost("run " + work_ + "in.png " + work_ + "in.tif --dir " + keep).exitCode, 0u);
    for (const char* input : {"in.png", "in.bmp", "in.jpg", "in.tif"}) {
        int w, h;
        // JPEG decoders may differ by a step here and there: the host is held to its own decode.
        const std::string in = work_ + input;
        const std::vector<uint8_t> decoded =
            std::string(input) == "in.jpg" || std::string(input) == "in.tif" ? AsTheHostDecodesIt(in, &w, &h) : sample;
        ASSERT_EQ(decoded.size(), sample.size()) << input;
        for (size_t i = 0; i < std::size(kModeArguments); ++i) {
            for (const char* output : {"out.png", "out.BMP", "out.tiff"}) {
                const HostRun run =
                    RunHost("run " + in + " " + work_ + output + " --mode " + kModeArguments[i]);
                ASSERT_EQ(run.exitCode, 0u) << run.err;
                EXPECT_NE(run.out.find(std::string("(") + kModes[kModeValues[i]].name + ")\n"), std::string::npos)
                    << run.out;
                const std::vector<uint8_t> result = std::string(output) == "out.tiff"
                                                        ? AsTheHostDecodesIt(work_ + output, &w, &h)
                                                        : Load(work_ + output, &w, &h);
                if (std::string(output) == "out.png") {
                    // An opaque image stays opaque: PNG colour type 2 (RGB) or 3 (indexed) without
                    // transparent entries, not 6 (RGBA).
                    const std::string png = ReadWholeFile(work_ + output);
                    EXPECT_TRUE(png[25] == 2 || png[25] == 3) << input << ": colour type " << int{png[25]};
                    EXPECT_EQ(png.find("tRNS"), std::string::npos) << input;
                }
                EXPECT_EQ(result, Expected(decoded, kModeValues[i])) << input << " -> " << output << " " << kModeArguments[i];
            }
        }
    }
}

TEST_F(Host, ModeIsForTheRunOnlyAndTheSavedChoiceRulesOtherwise) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string run = "run " + work_ + "in.png " + work_ + "out.png";

    // The saved choice of the host's own settings folder, which a run with
    // --mode leaves alone as it does any other.
    const std::string host = WindowsPathFromEnvironment("QUARVELTON_HOST");
    const std::string saved = host.substr(0, host.find_last_of('\\') + 1) + "quarvelton-settings\\";
    const std::string savedBefore = ReadSettingsFile(saved);
    WriteSettingsFile(settings_, "4");  // as if chosen in the dialog
    HostRun result = RunHost(run + " --mode yellow");
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(ReadSettingsFile(saved), savedBefore) << "--mode changed the saved choice";
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 5));
    EXPECT_NE(result.out.find("wrote " + work_ + "out.png (yellow)\n"), std::string::npos) << result.out;

    result = RunHost(run + " --dir " + settings_);
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 4));
    EXPECT_NE(result.out.find("(magenta)\n"), std::string::npos) << result.out;

    // A --dir without its final separator names the same folder.
    const std::string withoutSeparator = settings_.substr(0, settings_.size() - 1);
    result = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir " + withoutSeparator);
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 4)) << "the saved mode was not read";
}

TEST_F(Host, ARunWithModeLeavesNoSettingsFolderBehind) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string temporary = work_ + "tmp\\";
    ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
    // What runs killed outright leave, and a running one's (this test's),
    // named by its id and when it started: a folder of this test's id and
    // another start is a killed run's whose id the test was given later.
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    char start[17];
    snprintf(start, sizeof start, "%08lX%08lX", created.dwHighDateTime, created.dwLowDateTime);
    const std::string self = "quarvelton-run-" + std::to_string(GetCurrentProcessId()) + "-";
    const std::string killed = "quarvelton-run-999999-0", running = self + start + "-0";
    const std::string earlier = self + "0000000000000001-0", runningBefore = self + "0";
    for (const std::string& folder : {killed, running, earlier, runningBefore}) {
        ASSERT_TRUE(CreateDirectoryA((temporary + folder).c_str(), nullptr));
        WriteSettingsFile(temporary + folder + "\\", "4");
    }
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode cyan", {}, temporary);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 3));
    EXPECT_EQ(FilesStartingWith(temporary, ""), (std::vector<std::string>{runningBefore, running}))
        << "the run's own settings folder, or a killed run's, was left in " << temporary;
}

// A TEMP whose name the module's code page cannot hold: the run's private
// folder goes where its short name points, and nothing is left.
TEST_F(Host, ARunWithModeWorksWhateverTempIsNamed) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string temporary = work_ + "t\xC3\xA4mp\\";  // "tämp": ä is not in code page 932
    ASSERT_TRUE(CreateDirectoryW(Wide(temporary).c_str(), nullptr));
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode cyan", {}, temporary);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 3));
    EXPECT_EQ(FilesStartingWith(temporary, ""), std::vector<std::string>{}) << "a folder was left in " << temporary;
}

TEST_F(Host, TheSettingsFolderHoldsUpTo241Bytes) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    for (const size_t length : {241u, 242u}) {
        std::string directory = work_ + std::string(length - work_.size() - 1, 's') + "\\";
        ASSERT_EQ(directory.size(), length);
        const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir " + directory);
        if (length == 241) {
            EXPECT_EQ(run.exitCode, 0u) << run.err;
        } else {
            EXPECT_NE(run.exitCode, 0u);
            EXPECT_NE(run.err.find("at most 241 bytes"), std::string::npos) << run.err;
        }
    }
}

TEST_F(Host, ParallelRunsEachGetTheirOwnMode) {
    const uint8_t black[3] = {0, 0, 0};
    ASSERT_TRUE(stbi_write_png((work_ + "black.png").c_str(), 1, 1, 3, black, 3));
    std::vector<Started> runs;
    for (int mode = 0; mode < kModeCount; ++mode) {
        runs.push_back(
            Start("run " + work_ + "black.png " + work_ + "black-" + std::to_string(mode) + ".png --mode " + std::to_string(mode)));
    }
    for (int mode = 0; mode < kModeCount; ++mode) {
        const HostRun run = Finish(runs[mode]);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        int w, h;
        const Rgb8& want = kWorkedPixels[0].out[mode];
        EXPECT_EQ(Load(work_ + "black-" + std::to_string(mode) + ".png", &w, &h),
                  (std::vector<uint8_t>{want.r, want.g, want.b}))
            << kModes[mode].name;
    }
    EXPECT_EQ(ReadSettingsFile(settings_), "<none>");
}

// --mode all decodes its input once for six passes: the same bytes as six
// runs of one mode each.
TEST_F(Host, AllSixViewsFromOneDecodeMatchSixSingleRuns) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height, 4);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 4, sample.data(), width * 4));
    const HostRun all = RunHost("run " + work_ + "in.png " + work_ + "all.png --mode all");
    ASSERT_EQ(all.exitCode, 0u) << all.err;
    for (const ModeInfo& mode : kModes) {
        const std::string single = work_ + "single." + mode.name + ".png";
        const HostRun run = RunHost("run " + work_ + "in.png " + single + " --mode " + mode.name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(ReadWholeFile(work_ + "all." + mode.name + ".png"), ReadWholeFile(single)) << mode.name;
    }
}

}  // namespace
