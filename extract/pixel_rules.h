// Per-pixel rules over packed blue-green-red pixels.
#ifndef QUARVELTON_PIXEL_RULES_H
#define QUARVELTON_PIXEL_RULES_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

// The reference rules, written as the ink model states them; also the path
// for CPUs without vector units. Does nothing for a mode outside 0..5.
void ExtractPixelsScalar(ExtractMode mode, uint8_t* pixels, size_t count);

// The fastest exact path this CPU supports.
void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count);

#endif
