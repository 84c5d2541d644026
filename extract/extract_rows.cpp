#include "extract/extract_rows.h"

#include "extract/pixel_rules.h"

namespace {

// width - 1 without signed overflow, whatever width the host reports.
int32_t LastColumn(const ImageSize* size) {
    return static_cast<int32_t>(static_cast<uint32_t>(size->width) - 1u);
}

}  // namespace

void ExtractRows(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow,
                 uint8_t* buffer) {
    if (!IsKnownMode(mode)) return;
    for (int32_t row = 0; row < size->height; ++row) {
        (*getRow)(row, 0, LastColumn(size), buffer, -1);
        const int32_t width = size->width;
        if (width > 0) ExtractPixels(mode, buffer, static_cast<size_t>(width));
        (*putRow)(row, 0, LastColumn(size), buffer, -1);
    }
}
