#include "extract/ink_model.h"

namespace {

int32_t ClampByte(int32_t value) {
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    return value;
}

}  // namespace

void RgbToInk(int32_t r, int32_t g, int32_t b, int32_t* c, int32_t* m, int32_t* y) {
    const int32_t cyan = 255 - r;
    const int32_t greenLeft = (63 * r) / 255 + 192;  // green the cyan ink lets through: 192..255
    const int32_t k = (255 * g) / greenLeft;         // unclamped, 0..338
    const int32_t magenta = 255 - k;
    // The blue the magenta ink lets through, scaled by 255. It takes the
    // unclamped k on purpose: (0, 255, 255) gives yellow 23, not 0.
    const int32_t blueLeft = ((79 * k) / 255) * 255 + 44880;  // 44880 = 176 * 255
    const int32_t yellow = 255 - (65025 * b) / blueLeft;      // 65025 = 255 * 255
    *c = ClampByte(cyan);
    *m = ClampByte(magenta);
    *y = ClampByte(yellow);
}

void InkToRgb(int32_t c, int32_t m, int32_t y, int32_t* r, int32_t* g, int32_t* b) {
    const int32_t red = 255 - c;
    const int32_t green = (((192 * c) / 255 + 255 - c) * (255 - m)) / 255;
    // Three factors multiplied left to right, then one division. The first is
    // always 255 (cyan leaves blue alone) and is kept as the model writes it.
    const int32_t blue = (((255 * c) / 255 + 255 - c) * ((176 * m) / 255 + 255 - m) * (255 - y)) / 65025;
    *r = ClampByte(red);
    *g = ClampByte(green);
    *b = ClampByte(blue);
}
