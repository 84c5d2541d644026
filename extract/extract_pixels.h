// The pass over one row of packed blue-green-red pixels. The kernels that
// can carry it out are in pixel_kernels.h.
#ifndef QUARVELTON_EXTRACT_PIXELS_H
#define QUARVELTON_EXTRACT_PIXELS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

// The mode's rule on `count` pixels, with the kernel this CPU prefers. Does
// nothing for a mode outside 0..5; touches no byte past the pixels.
void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count);

// The reference rules, written as the ink model states them; the kernel for
// CPUs without vector units, and the one the tests hold the others to.
void ExtractPixelsScalar(ExtractMode mode, uint8_t* pixels, size_t count);

#endif
