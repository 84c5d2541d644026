/*
 * Runs the module's exported entry points, FilterGetTitle and FilterProc, the way a host would
 * call them. The FilterProc tests write a settings file into a temporary directory, shape the
 * shared Host, call RunFilter and check the result, the image and the recorded row calls. The mode
 * comes from that file and not from an argument, so the file has to be in place before the call.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/module_globals.h"
#include "plugin/quarvelton.h"
#include "tests/common/fake_host.h"
#include "tests/common/width_growth.h"

namespace fs = std::filesystem;

namespace {

TEST(FilterGetTitle, WritesSevenBytesAndTheTwoValues) {
    char title[16];
    // The fill value makes a write beyond the seventh byte visible in the loop below.
    memset(title, 0x55, sizeof title);
    int32_t a = 0, b = 0;
    EXPECT_EQ(FilterGetTitle(0, title, &a, &b), 1);
    EXPECT_EQ(memcmp(title, "\x90\x46\x92\x8A\x8F\x6F\x00", 7), 0);
    for (size_t i = 7; i < sizeof title; ++i) EXPECT_EQ(title[i], 0x55) << "byte " << i;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 10);
}

class FilterProcTest : public ::testing::Test {
   protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quarvelton-proc-" + std::to_string(getpid()));
        fs::create_directories(root_);
        // The trailing slash matters: the file name is appended to this string as it stands.
        directory_ = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }
    void WriteSettings(const std::string& content) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the filter opens the file.
        std::ofstream(root_ / "quarvelton.dat", std::ios::binary) << content;
    }
    int32_t RunFilter() { return FilterProc(0, &Host.size, &Host.putRowCell, &Host.getRowCell, directory_.c_str()); }

    fs::path root_;
    std::string directory_;
};

TEST_F(FilterProcTest, RunsTheFileModeOverEveryRow) {
    WriteSettings("3\n");
    ResetHost(2, 1);
    Host.spareBytes = 100;  // all of the module's spare bytes
    const uint8_t blackThenWhite[] = {0, 0, 0, 255, 255, 255};
    memcpy(Host.image.data(), blackThenWhite, 6);
    EXPECT_EQ(RunFilter(), 1);
    const uint8_t skyBlueThenWhite[] = {255, 192, 0, 255, 255, 255};
    EXPECT_EQ(memcmp(Host.image.data(), skyBlueThenWhite, 6), 0);
    // One row makes one get and one put. Calls[1] is the put, which comes after the conversion, so
    // its flag covers what the conversion did past the row.
    ASSERT_EQ(Host.calls.size(), 2u);
    EXPECT_TRUE(Host.calls[1].spareIntact);
}

TEST_F(FilterProcTest, NoSettingsFileMeansRed) {
    // Starting from another mode shows that Red comes from the missing file and is not left over
    // from before.
    CurrentMode = Yellow;
    ResetHost(1, 1);
    Host.image = {10, 20, 30};
    EXPECT_EQ(RunFilter(), 1);
    EXPECT_EQ(Host.image, (std::vector<uint8_t>{30, 30, 255}));
}

TEST_F(FilterProcTest, SucceedsWithoutRowCallsForHeightZeroAndUnknownModes) {
    const struct {
        const char* settings;
        int32_t height;
    } cases[] = {{"0", 0}, {"7", 3}, {"-1", 3}, {" 12\n", 3}};
    for (const auto& c : cases) {
        WriteSettings(c.settings);
        ResetHost(4, c.height);
        EXPECT_EQ(RunFilter(), 1) << c.settings;
        EXPECT_TRUE(Host.calls.empty()) << c.settings;
    }
}

// Under AddressSanitizer this also shows that nothing outside the row buffer is touched.
TEST_F(FilterProcTest, AWidthGrownMidPassStaysWithinTheRowBuffer) {
    for (ExtractMode mode : {Red, Yellow}) {
        // The file must name the same mode the helper is told to expect, since RunFilter passes
        // none.
        WriteSettings(std::to_string(mode));
        ExpectWidthGrowthKeptToTheBuffer(mode, [this] { return RunFilter(); });
    }
}

TEST_F(FilterProcTest, RefusesANegativeWidthAfterReadingTheSettings) {
    WriteSettings("4");
    CurrentMode = Red;
    for (int32_t width : {-1, INT32_MIN}) {
        ResetHost(0, 2);
        // The negative width is set after ResetHost, so the fake host is never asked for an image
        // of negative size.
        Host.size.width = width;
        EXPECT_EQ(RunFilter(), 0);
        EXPECT_TRUE(Host.calls.empty());
        // CurrentMode has changed from Red although the call returned 0, so the settings are read
        // before the width is refused.
        EXPECT_EQ(CurrentMode, Magenta);
    }
}

}  // namespace

namespace {

TEST_F(FilterProcTest, ExtremeSizesNeitherCrashNorTouchRows) {
    // The last width needs 3 * 1431655731 + 100 = 4294967293 bytes, just below 2^32; one more
    // pixel would wrap a 32-bit size to 0.
    const struct {
        int32_t width, height;
        const char* settings;
        int32_t result;  // -1: 1 or 0, as this process can or cannot have the buffer
        size_t rowCalls;
    } cases[] = {
        {0, 0, "0", 1, 0},
        {0, 3, "5", 1, 6},                  // width 0 still hands every row back
        {-1, 3, "0", 0, 0},
        {INT32_MIN, INT32_MAX, "0", 0, 0},
        {1, INT32_MAX, "7", 1, 0},          // no mode: no row is visited
        {INT32_MAX, 0, "0", -1, 0},         // about 6 GiB, never touched
        {1431655731, INT32_MIN, "3", -1, 0},
    };
    for (const auto& c : cases) {
        WriteSettings(c.settings);
        ResetHost(0, 0);
        Host.size = {c.width, c.height};
        const int32_t result = RunFilter();
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << c.width << " x " << c.height;
        }
        EXPECT_EQ(Host.calls.size(), c.rowCalls) << c.width << " x " << c.height;
        for (const RowCall& call : Host.calls) EXPECT_EQ(call.lastColumn, -1);
    }
}

}  // namespace
