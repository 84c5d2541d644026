// The pass behind FilterProc against a fake host: the row protocol, the row
// buffer, and hosts that change the size or the routines mid-pass.
#include "plugin/filter_pass.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/fake_host.h"
#include "tests/common/width_growth.h"

namespace {

// A row buffer as FilterProc allocates it, the spare bytes set to a pattern.
std::vector<uint8_t> RowBufferFor(int32_t width) {
    std::vector<uint8_t> buffer(3 * static_cast<size_t>(width) + kRowBufferSpareBytes);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
    return buffer;
}

void RunPass(ExtractMode mode, uint8_t* buffer) {
    const size_t capacity = Host.size.width > 0 ? static_cast<size_t>(Host.size.width) : 0;
    ExtractRows(mode, &Host.size, &Host.putRowCell, &Host.getRowCell, buffer, capacity);
}

TEST(ExtractRows, CallsGetThenPutForEachRowInOrder) {
    ResetHost(2, 3);
    Host.spareBytes = kRowBufferSpareBytes;
    for (size_t i = 0; i < Host.image.size(); ++i) Host.image[i] = static_cast<uint8_t>(i * 40);
    std::vector<uint8_t> buffer = RowBufferFor(2);
    RunPass(Red, buffer.data());

    ASSERT_EQ(Host.calls.size(), 6u);
    for (size_t i = 0; i < Host.calls.size(); ++i) {
        const RowCall& call = Host.calls[i];
        EXPECT_EQ(call.put, i % 2 == 1);
        EXPECT_EQ(call.row, static_cast<int32_t>(i / 2));
        EXPECT_EQ(call.firstColumn, 0);
        EXPECT_EQ(call.lastColumn, 1);
        EXPECT_EQ(call.buffer, buffer.data());
        EXPECT_EQ(call.reserved, -1);
        EXPECT_TRUE(call.spareIntact) << "bytes past the row were touched";
    }
    // Red: (255, r, r) stored blue, green, red.
    for (size_t p = 0; p < Host.image.size(); p += 3) {
        const uint8_t red = static_cast<uint8_t>((p + 2) * 40);
        EXPECT_EQ(Host.image[p], red);
        EXPECT_EQ(Host.image[p + 1], red);
        EXPECT_EQ(Host.image[p + 2], 255);
    }
}

TEST(ExtractRows, WidthZeroStillHandsEveryRowBackUnchanged) {
    ResetHost(0, 2);
    std::vector<uint8_t> buffer = RowBufferFor(0);
    const std::vector<uint8_t> before = buffer;
    RunPass(Yellow, buffer.data());
    ASSERT_EQ(Host.calls.size(), 4u);
    for (const RowCall& call : Host.calls) EXPECT_EQ(call.lastColumn, -1);
    EXPECT_EQ(buffer, before);
}

TEST(ExtractRows, NoRowRoutineForHeightZeroOrUnknownModes) {
    const struct {
        int32_t mode, height;
    } cases[] = {{Red, 0}, {Cyan, -5}, {6, 4}, {7, 4}, {-1, 4}, {INT32_MIN, 4}, {INT32_MAX, 4}};
    for (const auto& c : cases) {
        ResetHost(3, c.height);
        std::vector<uint8_t> buffer = RowBufferFor(3);
        const std::vector<uint8_t> before = buffer;
        RunPass(static_cast<ExtractMode>(c.mode), buffer.data());
        EXPECT_TRUE(Host.calls.empty()) << "mode " << c.mode << " height " << c.height;
        EXPECT_EQ(buffer, before);
    }
}

int swappingCalls = 0;

int32_t QUARVELTON_CALL SwappingGetRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t reserved) {
    // A host may repoint its cells between calls; the pass must follow.
    ++swappingCalls;
    Host.getRowCell = FakeGetRow;
    return FakeGetRow(row, first, last, buffer, reserved);
}

TEST(ExtractRows, ReadsTheRoutineCellAtEveryCall) {
    ResetHost(1, 2);
    swappingCalls = 0;
    Host.getRowCell = SwappingGetRow;
    std::vector<uint8_t> buffer = RowBufferFor(1);
    RunPass(Green, buffer.data());
    EXPECT_EQ(Host.calls.size(), 4u);
    EXPECT_EQ(swappingCalls, 1) << "the second row used a stale GetRow";
}

void NarrowAfterRowZero(const RowCall& call) {
    if (call.put && call.row == 0) Host.size.width = 1;
}

TEST(ExtractRows, ReadsTheWidthAgainAtEveryRow) {
    ResetHost(2, 2);
    Host.image = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    Host.afterCall = NarrowAfterRowZero;
    std::vector<uint8_t> buffer = RowBufferFor(2);
    ExtractRows(Red, &Host.size, &Host.putRowCell, &Host.getRowCell, buffer.data(), 2);
    ASSERT_EQ(Host.calls.size(), 4u);
    EXPECT_EQ(Host.calls[1].lastColumn, 1);
    EXPECT_EQ(Host.calls[2].lastColumn, 0);
    EXPECT_EQ(Host.calls[3].lastColumn, 0);
    // Row 0 whole; of row 1 only the first pixel, the width being 1 by then.
    EXPECT_EQ(Host.image, (std::vector<uint8_t>{30, 30, 255, 60, 60, 255, 90, 90, 255, 100, 110, 120}));
}

class FilterPass : public ::testing::Test {
   protected:
    int32_t Run(ExtractMode mode) { return RunFilterPass(mode, &Host.size, &Host.putRowCell, &Host.getRowCell); }
};

TEST_F(FilterPass, RunsTheModeOverEveryRowWithinTheSpareBytes) {
    ResetHost(2, 1);
    Host.spareBytes = kRowBufferSpareBytes;  // all of the buffer's spare bytes
    Host.image = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(Run(Cyan), 1);
    EXPECT_EQ(Host.image, (std::vector<uint8_t>{255, 192, 0, 255, 255, 255}));  // sky blue, white
    ASSERT_EQ(Host.calls.size(), 2u);
    EXPECT_TRUE(Host.calls[1].spareIntact);
}

// Under AddressSanitizer this also shows that nothing outside the row buffer is touched.
TEST_F(FilterPass, AWidthGrownMidPassIsConvertedWithinTheRowBuffer) {
    for (ExtractMode mode : {Red, Yellow}) {
        ExpectWidthGrowthWithinTheBuffer(mode, [&] { return Run(mode); });
    }
}

TEST_F(FilterPass, ExtremeSizesNeitherCrashNorTouchRows) {
    const struct {
        int32_t width, height;
        int32_t mode;
        int32_t result;  // -1: 1 or 0, as this process can or cannot have the buffer
        size_t rowCalls;
    } cases[] = {
        {0, 0, Red, 1, 0},
        {0, 3, Yellow, 1, 6},  // width 0 still hands every row back
        {-1, 3, Red, 0, 0},
        {INT32_MIN, INT32_MAX, Red, 0, 0},
        {1, INT32_MAX, 7, 1, 0},  // no mode: no row is visited
        {INT32_MAX, 0, Red, -1, 0},  // about 6 GiB, never touched
        {1431655731, INT32_MIN, Cyan, -1, 0},
    };
    for (const auto& c : cases) {
        ResetHost(0, 0);
        Host.size = {c.width, c.height};
        const int32_t result = Run(static_cast<ExtractMode>(c.mode));
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << c.width << " x " << c.height;
        }
        EXPECT_EQ(Host.calls.size(), c.rowCalls) << c.width << " x " << c.height;
        for (const RowCall& call : Host.calls) EXPECT_EQ(call.lastColumn, -1);
    }
}

TEST(RowBuffer, ThreeBytesAPixelAndTheSpareBytesOrNothing) {
    size_t bytes = 0;
    EXPECT_TRUE(RowBufferBytes(0, &bytes));
    EXPECT_EQ(bytes, kRowBufferSpareBytes);
    EXPECT_TRUE(RowBufferBytes(1000, &bytes));
    EXPECT_EQ(bytes, 3000 + kRowBufferSpareBytes);
    EXPECT_FALSE(RowBufferBytes(-1, &bytes));
    EXPECT_FALSE(RowBufferBytes(INT32_MIN, &bytes));
    EXPECT_EQ(RowBufferBytes(INT32_MAX, &bytes), sizeof(size_t) > 4);
}

}  // namespace
