// The pass FilterProc runs over the host's image: a row buffer, and for each
// row GetRow, the mode's rule on its pixels, PutRow. Portable, so the native
// tests run it under the sanitizers.
#ifndef QUARVELTON_FILTER_PASS_H
#define QUARVELTON_FILTER_PASS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"
#include "plugin/quarvelton.h"

// Slack past the row in the buffer, for hosts whose row routines copy a
// little beyond the last pixel (rounding a row up to whole words, say).
inline constexpr size_t kRowBufferSpareBytes = 100;

// The row buffer's size for `width` pixels: 3 bytes a pixel plus the spare
// bytes. False for a negative width or one whose buffer cannot be addressed.
bool RowBufferBytes(int32_t width, size_t* bytes);

// Allocates the row buffer for the width as it is now and runs the rows
// through it, converting up to the whole pixels it holds. 1, or 0 (no row routine called) when the buffer cannot be had.
int32_t RunFilterPass(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow);

// The rows through a buffer of `capacity` pixels. A mode outside 0..5 calls no
// row routine. The routine cells, the width and the height are read again at
// every call, as hosts may change them, but no more than `capacity` pixels are
// ever converted, whatever width the host reports.
void ExtractRows(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow, uint8_t* buffer,
                 size_t capacity);

#endif
