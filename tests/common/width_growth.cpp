/*
 * Runs a filter on a fake host whose reported width grows in the middle of the pass, then checks
 * the stored image and the columns asked for. GrownWidth carries the new width of each case to the
 * hook, so it is set before the filter runs.
 */
#include "tests/common/width_growth.h"

#include <gtest/gtest.h>

#include <vector>

#include "extract/extract_pixels.h"
#include "tests/common/all_colours.h"
#include "tests/common/fake_host.h"

namespace {

constexpr int32_t kAllocatedWidth = 100, kRows = 3;

int32_t GrownWidth = 0;

void GrowDuringRowZero(const RowCall& call) {
    if (!call.put && call.row == 0) Host.size.width = GrownWidth;
}

}  // namespace

void ExpectWidthGrowthWithinTheBuffer(ExtractMode mode, const std::function<int32_t()>& runFilter) {
    const struct {
        int32_t grownWidth;
        int32_t storedWidth;  // the length of the host's rows
    } growths[] = {
        {133, 133},    // all of the buffer's whole pixels: every one converted
        {10000, 100},  // far past the buffer: the conversion stops at its end
    };
    for (const auto& growth : growths) {
        ResetHost(growth.storedWidth, kRows);
        // Must follow ResetHost, which is given the stored row length: the filter has to start
        // from a width of 100.
        Host.size.width = kAllocatedWidth;
        for (size_t i = 0; i < Host.image.size(); ++i) Host.image[i] = static_cast<uint8_t>(i * 37 + i / 11);
        std::vector<uint8_t> expected = Host.image;
        ExtractPixelsScalar(mode, expected.data(), expected.size() / 3);
        GrownWidth = growth.grownWidth;
        Host.afterCall = GrowDuringRowZero;

        ASSERT_EQ(runFilter(), 1);
        // One read and one write for each of the three rows.
        ASSERT_EQ(Host.calls.size(), 2u * kRows);
        EXPECT_EQ(Host.calls[0].lastColumn, kAllocatedWidth - 1);
        for (size_t i = 1; i < Host.calls.size(); ++i) {
            // Only the first read came before the growth and asked for column 99; the other five
            // calls go by the new width, so 132 or 9999.
            EXPECT_EQ(Host.calls[i].lastColumn, growth.grownWidth - 1) << "call " << i;
        }
        // A byte index: with rows of 133 pixels, byte 402 is pixel 134, reported as pixel 1 of row
        // 1.
        const size_t firstDifference = FirstDifference(expected, Host.image);
        EXPECT_EQ(firstDifference, expected.size())
            << "mode " << mode << ", grown to " << growth.grownWidth << ": pixel " << firstDifference / 3 % growth.storedWidth
            << " of row " << firstDifference / 3 / growth.storedWidth;
    }
}
