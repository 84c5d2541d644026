#include "extract/extract_rows.h"

#include "extract/pixel_kernels.h"

namespace {

// width - 1 without signed overflow, whatever width the host reports.
int32_t LastColumn(const ImageSize* size) {
    return static_cast<int32_t>(static_cast<uint32_t>(size->width) - 1u);
}

}  // namespace

void ExtractRows(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow,
                 uint8_t* buffer, size_t capacity) {
    if (!IsKnownMode(mode)) return;
    // The kernel is chosen once a pass: asking the CPU costs more than a short row.
    const PixelKernel kernel = SelectedPixelKernel();
    for (int32_t row = 0; row < size->height; ++row) {
        (*getRow)(row, 0, LastColumn(size), buffer, -1);
        // The host may change the width between rows; the buffer does not grow with it.
        const int32_t width = size->width;
        if (width > 0) {
            const size_t count = static_cast<size_t>(width) < capacity ? static_cast<size_t>(width) : capacity;
            ExtractPixelsWith(kernel, mode, buffer, count);
        }
        (*putRow)(row, 0, LastColumn(size), buffer, -1);
    }
}
