/*
 * Checks ExtractRows against a fake host whose size, image, row routines and call log live in the
 * shared Host object. The tests reset Host, fill a row buffer with a known pattern, run one pass
 * and then inspect the recorded calls, the image or the buffer. ResetHost has to come first,
 * because spare bytes, image content and a replacement routine are set on top of it.
 */
#include "extract/extract_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/fake_host.h"

namespace {

constexpr int32_t kSpare = 100;

// A row buffer as FilterProc allocates it, the spare bytes set to a pattern.
std::vector<uint8_t> RowBufferFor(int32_t width) {
    // Three bytes a pixel plus the spare: width 2 gives 106 bytes, width 0 still gives 100. The
    // width must not be negative, as the cast would turn it into a huge size.
    std::vector<uint8_t> buffer(3 * static_cast<size_t>(width) + kSpare);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
    return buffer;
}

void RunPass(ExtractMode mode, uint8_t* buffer) {
    // Capacity counts pixels, not bytes, and a negative width becomes 0 instead of wrapping to a
    // huge size_t.
    const size_t capacity = Host.size.width > 0 ? static_cast<size_t>(Host.size.width) : 0;
    ExtractRows(mode, &Host.size, &Host.putRowCell, &Host.getRowCell, buffer, capacity);
}

TEST(ExtractRows, CallsGetThenPutForEachRowInOrder) {
    ResetHost(2, 3);
    Host.spareBytes = kSpare;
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
        // The cast wraps just as the fill above did: at p = 6 the red byte is 8 * 40 = 320, stored
        // as 64.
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
    // Repointing the cell before delegating means row 1 should reach FakeGetRow directly. A pass
    // that kept the first pointer would come back here and count 2.
    Host.getRowCell = FakeGetRow;
    return FakeGetRow(row, first, last, buffer, reserved);
}

TEST(ExtractRows, ReadsTheRoutineCellAtEveryCall) {
    ResetHost(1, 2);
    Host.getRowCell = SwappingGetRow;
    std::vector<uint8_t> buffer = RowBufferFor(1);
    RunPass(Green, buffer.data());
    EXPECT_EQ(Host.calls.size(), 4u);
    EXPECT_EQ(swappingCalls, 1) << "the second row used a stale GetRow";
}

}  // namespace
