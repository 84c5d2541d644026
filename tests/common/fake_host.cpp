/*
 * Plays the host by copying rows between the caller's buffer and the global image, and logs each
 * call for the tests to read. ResetHost comes before a pass: it sizes the image and fills the row
 * cells, which are null until then.
 */
#include "tests/common/fake_host.h"

#include <string.h>

FakeHost Host;

namespace {

uint8_t SpareByte(int32_t i) { return static_cast<uint8_t>(0xA5 ^ i); }

// Uses the width fixed at ResetHost, so a hook that changes Host.size.width does not move the rows
// within the image.
size_t RowBytes() { return Host.imageWidth > 0 ? 3 * static_cast<size_t>(Host.imageWidth) : 0; }

// A row the image holds bytes for (none when the width is 0).
bool ValidRow(int32_t row) { return row >= 0 && row < Host.size.height && RowBytes() > 0; }

}  // namespace

void ResetHost(int32_t width, int32_t height) {
    Host.size = {width, height};
    Host.imageWidth = width;
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    Host.image.assign(width > 0 ? rows * 3 * static_cast<size_t>(width) : 0, 0);
    Host.calls.clear();
    Host.getRowCell = FakeGetRow;
    Host.putRowCell = FakePutRow;
    Host.spareBytes = 0;
    Host.afterCall = nullptr;
}

int32_t QUARVELTON_CALL FakeGetRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t reserved) {
    Host.calls.push_back({false, row, first, last, buffer, reserved, true});
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    if (ValidRow(row)) memcpy(bytes, Host.image.data() + row * RowBytes(), RowBytes());
    // The pattern starts right after the pixels: at width 2, spare byte 0 lies at index 6 and
    // holds 0xA5.
    for (int32_t i = 0; i < Host.spareBytes; ++i) bytes[RowBytes() + i] = SpareByte(i);
    if (Host.afterCall != nullptr) Host.afterCall(Host.calls.back());
    return 0;
}

int32_t QUARVELTON_CALL FakePutRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t reserved) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    bool intact = true;
    for (int32_t i = 0; i < Host.spareBytes; ++i) intact = intact && bytes[RowBytes() + i] == SpareByte(i);
    Host.calls.push_back({true, row, first, last, buffer, reserved, intact});
    if (ValidRow(row)) memcpy(Host.image.data() + row * RowBytes(), bytes, RowBytes());
    if (Host.afterCall != nullptr) Host.afterCall(Host.calls.back());
    return 0;
}
