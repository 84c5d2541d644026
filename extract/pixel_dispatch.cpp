#include "extract/pixel_rules.h"

void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count) {
    ExtractPixelsScalar(mode, pixels, count);
}
