// The integer ink model: splits light into cyan, magenta and yellow ink
// amounts and prints inks back onto white. Cyan ink also holds back part of
// the green light and magenta ink part of the blue.
#ifndef QUARVELTON_INK_MODEL_H
#define QUARVELTON_INK_MODEL_H

#include <stdint.h>

// (r, g, b) in 0..255 -> ink amounts (c, m, y), each clamped to 0..255.
void RgbToInk(int32_t r, int32_t g, int32_t b, int32_t* c, int32_t* m, int32_t* y);

// Ink amounts (c, m, y) in 0..255 -> printed (r, g, b), each clamped to 0..255.
void InkToRgb(int32_t c, int32_t m, int32_t y, int32_t* r, int32_t* g, int32_t* b);

#endif
