#include "plugin/filter_pass.h"

#include <stdlib.h>

#include "extract/pixel_kernels.h"

namespace {

// width - 1 without signed overflow, whatever width the host reports.
int32_t LastColumn(const ImageSize* size) {
    return static_cast<int32_t>(static_cast<uint32_t>(size->width) - 1u);
}

}  // namespace

bool RowBufferBytes(int32_t width, size_t* bytes) {
    if (width < 0) return false;
    const uint64_t wanted = 3 * static_cast<uint64_t>(width) + kRowBufferSpareBytes;
    if (wanted > SIZE_MAX) return false;
    *bytes = static_cast<size_t>(wanted);
    return true;
}

int32_t RunFilterPass(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow) {
    size_t bytes;
    if (!RowBufferBytes(size->width, &bytes)) return 0;
    uint8_t* buffer = static_cast<uint8_t*>(malloc(bytes));
    if (buffer == nullptr) return 0;
    // Every whole pixel the buffer holds, spare bytes included: a host that
    // widens the image mid-pass by up to a third of them has those pixels
    // converted, as a loop over its width would within this buffer.
    ExtractRows(mode, size, putRow, getRow, buffer, bytes / 3);
    free(buffer);
    return 1;
}

void ExtractRows(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow, uint8_t* buffer,
                 size_t capacity) {
    if (!IsKnownMode(mode)) return;
    // The kernel is chosen once a pass: asking the CPU costs more than a short row.
    const PixelKernel& kernel = BestKernelFor(ReadCpuFeatures());
    for (int32_t row = 0; row < size->height; ++row) {
        (*getRow)(row, 0, LastColumn(size), buffer, -1);
        const int32_t width = size->width;
        if (width > 0) {
            const size_t count = static_cast<size_t>(width) < capacity ? static_cast<size_t>(width) : capacity;
            kernel.run(mode, buffer, count);
        }
        (*putRow)(row, 0, LastColumn(size), buffer, -1);
    }
}
