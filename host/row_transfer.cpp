/*
 * Runs a filter over an image in memory by lending it two row routines that read and write the
 * same pixels. RunFilterOverImage sets the shared image pointer before calling the filter and
 * resets it afterwards, so the routines work only during that call and two runs must not overlap.
 */
#include "host/row_transfer.h"

#include <string.h>

#include <string>

#include "host/console.h"

namespace {

// The routines are plain functions, so the image of the run lives here.
RgbImage* Image = nullptr;
bool ShowProgress = false;

// Columns first..last of the row, clipped to the image; false when empty.
bool Span(int32_t row, int32_t first, int32_t last, size_t* begin, size_t* count) {
    // A range that reaches outside the image is refused whole: at width 10, columns 8 to 10 give
    // false.
    if (row < 0 || row >= Image->height || first < 0 || last >= Image->width || first > last) return false;
    *begin = (static_cast<size_t>(row) * Image->width + first) * 3;
    *count = static_cast<size_t>(last - first + 1);
    return true;
}

int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t) {
    size_t begin, count;
    if (!Span(row, first, last, &begin, &count)) return 0;
    const uint8_t* rgb = Image->rgb.data() + begin;
    uint8_t* bgr = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i, rgb += 3, bgr += 3) {
        bgr[0] = rgb[2];
        bgr[1] = rgb[1];
        bgr[2] = rgb[0];
    }
    return 1;
}

int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t) {
    size_t begin, count;
    if (Span(row, first, last, &begin, &count)) {
        uint8_t* rgb = Image->rgb.data() + begin;
        const uint8_t* bgr = static_cast<const uint8_t*>(buffer);
        for (size_t i = 0; i < count; ++i, rgb += 3, bgr += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    const int32_t done = row + 1;
    // The last row is shown even when it is no multiple of 64: 150 rows report at 64, 128 and 150,
    // and the last one ends the line.
    if (ShowProgress && (done % 64 == 0 || done == Image->height)) {
        PrintError("\rrows " + std::to_string(done) + " of " + std::to_string(Image->height) +
                   (done == Image->height ? "\n" : ""));
    }
    return 1;
}

}  // namespace

int32_t RunFilterOverImage(FilterProcFn proc, RgbImage* image, const char* directory, bool showProgress) {
    Image = image;
    ShowProgress = showProgress;
    ImageSize size{image->width, image->height};
    RowProc getRow = GetRow, putRow = PutRow;
    const int32_t result = proc(0, &size, &putRow, &getRow, directory);
    Image = nullptr;
    return result;
}
