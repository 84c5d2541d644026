// The row-by-row pass over the host's image.
#ifndef QUARVELTON_EXTRACT_ROWS_H
#define QUARVELTON_EXTRACT_ROWS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"
#include "plugin/quarvelton.h"

// For each row: GetRow, the mode's rule on every pixel, PutRow. A mode
// outside 0..5 calls no row routine. `buffer` holds `capacity` pixels; the
// width is read again at every row, but no more than `capacity` pixels are
// ever converted, so no byte past them is touched whatever the host reports.
void ExtractRows(ExtractMode mode, const ImageSize* size, RowProc* putRow, RowProc* getRow,
                 uint8_t* buffer, size_t capacity);

#endif
