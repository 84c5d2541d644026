// The reference kernel: the ink model applied pixel by pixel.
#include "extract/extract_pixels.h"

#include "extract/ink_model.h"

namespace {

// Red first, the reverse of the blue, green, red byte order in memory; ApplyAll swaps on the way
// in and out.
struct Rgb {
    int32_t r, g, b;
};

// Light modes set their own channel to 255 and copy its old value into the other two: Red turns
// (200, 50, 10) into (255, 200, 200). Ink modes split the colour into three inks and convert one
// back alone, the others passed as 0.
Rgb Apply(ExtractMode mode, Rgb in) {
    int32_t c, m, y;
    Rgb out{};
    switch (mode) {
        case Red: return {255, in.r, in.r};
        case Green: return {in.g, 255, in.g};
        case Blue: return {in.b, in.b, 255};
        case Cyan:
            RgbToInk(in.r, in.g, in.b, &c, &m, &y);
            InkToRgb(c, 0, 0, &out.r, &out.g, &out.b);
            return out;
        case Magenta:
            RgbToInk(in.r, in.g, in.b, &c, &m, &y);
            InkToRgb(0, m, 0, &out.r, &out.g, &out.b);
            return out;
        case Yellow:
            RgbToInk(in.r, in.g, in.b, &c, &m, &y);
            InkToRgb(0, 0, y, &out.r, &out.g, &out.b);
            return out;
    }
    // Reached only by a value outside the six modes: the pixel stays as it was.
    return in;
}

// The mode is a template argument so the switch folds away per pixel.
template <ExtractMode mode>
void ApplyAll(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 3) {
        // The whole result is computed before any byte is written, so working in place is sound.
        const Rgb out = Apply(mode, {pixels[2], pixels[1], pixels[0]});
        pixels[0] = static_cast<uint8_t>(out.b);
        pixels[1] = static_cast<uint8_t>(out.g);
        pixels[2] = static_cast<uint8_t>(out.r);
    }
}

}  // namespace

// The vector kernels also call this for the pixels left after their last whole step, so count may
// be 0, which touches nothing.
void ExtractPixelsScalar(ExtractMode mode, uint8_t* pixels, size_t count) {
    switch (mode) {
        case Red: ApplyAll<Red>(pixels, count); break;
        case Green: ApplyAll<Green>(pixels, count); break;
        case Blue: ApplyAll<Blue>(pixels, count); break;
        case Cyan: ApplyAll<Cyan>(pixels, count); break;
        case Magenta: ApplyAll<Magenta>(pixels, count); break;
        case Yellow: ApplyAll<Yellow>(pixels, count); break;
    }
}
