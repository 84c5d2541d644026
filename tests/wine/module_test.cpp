// The built module as a host sees it: its export table, its title and its
// pass over real images, compared with the reference rules linked in here.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "extract/extract_pixels.h"
#include "plugin/filter_pass.h"
#include "settings/settings_file.h"
#include "tests/common/all_colours.h"
#include "tests/common/fake_host.h"
#include "tests/common/width_growth.h"
#include "tests/common/worked_values.h"
#include "tests/wine/wine_test_support.h"

namespace {

// Reads the export table straight from the mapped image: a module handle is its load address, so
// relative virtual addresses are added to it with no section lookup. Functions exported by ordinal
// alone have no entry in the name table and do not show here.
std::set<std::string> ExportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) result.insert(reinterpret_cast<const char*>(base + names[i]));
    return result;
}

// Equality of whole sets catches an extra export as well as a missing one; a decorated name would
// fail as both.
TEST(Module, ExportsExactlyTheFourUndecoratedEntries) {
    EXPECT_EQ(ExportedNames(LoadModuleUnderTest()),
              (std::set<std::string>{"DllMain", "FilterGetTitle", "FilterOption", "FilterProc"}));
}

TEST(Module, TitleIsSevenBytesOfCodePage932) {
    auto getTitle = ModuleEntry<FilterGetTitleFn>("FilterGetTitle");
    char title[32];
    // The fill makes any write past the title visible: bytes 7 to 31 must still hold 0x5A after
    // the call.
    memset(title, 0x5A, sizeof title);
    int32_t a = 0, b = 0;
    ASSERT_EQ(getTitle(0x12345678, title, &a, &b), 1);
    EXPECT_EQ(memcmp(title, kExpectedTitle, sizeof kExpectedTitle), 0);
    for (size_t i = 7; i < sizeof title; ++i) EXPECT_EQ(title[i], 0x5A) << "byte " << i << " written";
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 10);
}

class ModulePass : public ::testing::Test {
   protected:
    // The pass works on the global Host, so a test sets up its image first and reads the result
    // there.
    int32_t RunModule(const std::string& directory) {
        return ModuleEntry<FilterProcFn>("FilterProc")(0, &Host.size, &Host.putRowCell, &Host.getRowCell,
                                                       directory.c_str());
    }
    // The mode reaches the module only through the settings file, written before the pass. A
    // failed ASSERT_EQ here leaves this helper, not the test that called it.
    void RunInMode(int32_t mode) {
        char digits[16];
        snprintf(digits, sizeof digits, "%d", mode);
        WriteSettingsFile(directory_, digits);
        ASSERT_EQ(RunModule(directory_), 1);
    }
    std::string directory_ = NewSettingsDirectory();
};

TEST_F(ModulePass, WorkedPixelsInEveryMode) {
    for (int32_t mode = Red; mode < kModeCount; ++mode) {
        // One row with a pixel for each worked value, set up again for every mode because the pass
        // overwrites the image.
        ResetHost(static_cast<int32_t>(std::size(kWorkedPixels)), 1);
        Host.spareBytes = kRowBufferSpareBytes;
        for (size_t i = 0; i < std::size(kWorkedPixels); ++i) {
            // Host keeps blue, green, red in that order, so pixel 2 starts at byte 6 with its
            // blue.
            Host.image[3 * i] = kWorkedPixels[i].in.b;
            Host.image[3 * i + 1] = kWorkedPixels[i].in.g;
            Host.image[3 * i + 2] = kWorkedPixels[i].in.r;
        }
        RunInMode(mode);
        ASSERT_EQ(Host.calls.size(), 2u);
        EXPECT_TRUE(Host.calls[1].spareIntact) << "mode " << mode;
        for (size_t i = 0; i < std::size(kWorkedPixels); ++i) {
            const Rgb8& want = kWorkedPixels[i].out[mode];
            EXPECT_EQ(Host.image[3 * i], want.b) << "mode " << mode << " pixel " << i;
            EXPECT_EQ(Host.image[3 * i + 1], want.g) << "mode " << mode << " pixel " << i;
            EXPECT_EQ(Host.image[3 * i + 2], want.r) << "mode " << mode << " pixel " << i;
        }
    }
}

// Every one of the 2^24 colours, one image of 4096 x 4096, in every mode.
TEST_F(ModulePass, EveryColourInEveryModeMatchesTheReference) {
    ResetHost(4096, 4096);
    const std::vector<uint8_t>& allColours = AllColours();
    std::vector<uint8_t> expected;
    for (int32_t mode = Red; mode <= Yellow; ++mode) {
        // The size stays from the single reset above, but the image holds the last mode's result
        // and the call list would keep growing: uncleared, the second mode would count 16384
        // calls, not 8192.
        Host.image = allColours;
        Host.calls.clear();
        RunInMode(mode);
        expected = allColours;
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 1u << 24);
        ASSERT_EQ(Host.calls.size(), 2u * 4096);
        // One comparison stands for some 50 million bytes. The index equals the size when nothing
        // differs; otherwise byte 301, say, lies in pixel 100.
        const size_t mismatch = FirstDifference(Host.image, expected);
        EXPECT_EQ(mismatch, expected.size()) << "mode " << mode << ": first difference in pixel " << mismatch / 3;
    }
}

TEST_F(ModulePass, AWidthGrownMidPassIsConvertedWithinTheRowBuffer) {
    for (int32_t mode = Red; mode <= Yellow; ++mode) {
        // Written beforehand, since the helper is handed only the pass to run.
        WriteSettingsFile(directory_, std::to_string(mode));
        ExpectWidthGrowthWithinTheBuffer(static_cast<ExtractMode>(mode), [this] { return RunModule(directory_); });
    }
}

TEST_F(ModulePass, UnknownModesLeaveTheImageAlone) {
    // Yellow is 5, so 6 is the first value past it. RunInMode still expects a return of 1: an
    // unknown mode counts as success, without a single row call.
    for (int32_t mode : {6, 12, -1}) {
        ResetHost(2, 2);
        RunInMode(mode);
        EXPECT_TRUE(Host.calls.empty()) << "mode " << mode;
    }
}

TEST_F(ModulePass, SettingsFileIsWrittenInTextMode) {
    ASSERT_EQ(SaveSettings(directory_.c_str(), Yellow), 1);
    EXPECT_EQ(ReadSettingsFile(directory_), "5\r\n");
    // And the module reads it back as Yellow: black prints as (255, 255, 0).
    ResetHost(1, 1);
    // RunModule, not RunInMode, which would overwrite the file SaveSettings has just written.
    ASSERT_EQ(RunModule(directory_), 1);
    EXPECT_EQ(Host.image, (std::vector<uint8_t>{0, 255, 255}));
}

}  // namespace
