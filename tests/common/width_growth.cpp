#include "tests/common/width_growth.h"

#include <gtest/gtest.h>

#include <vector>

#include "extract/extract_pixels.h"
#include "tests/common/fake_host.h"

namespace {

constexpr int32_t kAllocatedWidth = 100, kGrownWidth = 10000, kRows = 3;

void GrowDuringRowZero(const RowCall& call) {
    if (!call.put && call.row == 0) Host.size.width = kGrownWidth;
}

}  // namespace

void ExpectWidthGrowthKeptToTheBuffer(ExtractMode mode, const std::function<int32_t()>& runFilter) {
    ResetHost(kAllocatedWidth, kRows);
    for (size_t i = 0; i < Host.image.size(); ++i) Host.image[i] = static_cast<uint8_t>(i * 37 + i / 11);
    std::vector<uint8_t> expected = Host.image;
    ExtractPixelsScalar(mode, expected.data(), expected.size() / 3);
    Host.afterCall = GrowDuringRowZero;

    ASSERT_EQ(runFilter(), 1);
    ASSERT_EQ(Host.calls.size(), 2u * kRows);
    EXPECT_EQ(Host.calls[0].lastColumn, kAllocatedWidth - 1);
    for (size_t i = 1; i < Host.calls.size(); ++i) EXPECT_EQ(Host.calls[i].lastColumn, kGrownWidth - 1) << "call " << i;
    for (int32_t row = 0; row < kRows; ++row) {
        const size_t from = 3 * kAllocatedWidth * static_cast<size_t>(row), to = from + 3 * kAllocatedWidth;
        EXPECT_TRUE(std::equal(expected.begin() + from, expected.begin() + to, Host.image.begin() + from))
            << "mode " << mode << " row " << row;
    }
}
