/*
 * Checks the conversions between RGB and ink values, then the pixel rules built for each mode. The
 * ink tests pass Triples through ToInk and ToRgb and compare them with worked numbers; the last
 * test runs ExtractPixels on single pixels from a shared table.
 */
#include "extract/ink_model.h"

#include <gtest/gtest.h>

#include "extract/extract_pixels.h"
#include "tests/common/worked_values.h"

namespace {

struct Triple {
    int32_t a, b, c;
    bool operator==(const Triple&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Triple
// for failures to print readable values.
void PrintTo(const Triple& t, std::ostream* os) { *os << "(" << t.a << ", " << t.b << ", " << t.c << ")"; }

Triple ToInk(Triple rgb) {
    Triple ink;
    RgbToInk(rgb.a, rgb.b, rgb.c, &ink.a, &ink.b, &ink.c);
    return ink;
}

Triple ToRgb(Triple ink) {
    Triple rgb;
    InkToRgb(ink.a, ink.b, ink.c, &rgb.a, &rgb.b, &rgb.c);
    return rgb;
}

TEST(InkModel, SplitsLightIntoInks) {
    const struct {
        Triple rgb, ink;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}},
        {{255, 255, 255}, {0, 0, 0}},
        {{128, 128, 128}, {127, 109, 108}},
        {{200, 100, 50}, {55, 150, 194}},
        {{0, 255, 0}, {255, 0, 255}},    // k = 338 clamps magenta to 0
        {{0, 255, 255}, {255, 0, 23}},   // yellow from the unclamped k
    };
    for (const auto& c : cases) EXPECT_EQ(ToInk(c.rgb), c.ink) << c.rgb.a << "," << c.rgb.b << "," << c.rgb.c;
}

TEST(InkModel, PrintsInksOnWhite) {
    const struct {
        Triple ink, rgb;
    } cases[] = {
        {{255, 0, 0}, {0, 192, 255}},  // full cyan: sky blue
        {{0, 255, 0}, {255, 0, 176}},  // full magenta: pink
        {{0, 0, 255}, {255, 255, 0}},
        {{0, 0, 0}, {255, 255, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToRgb(c.ink), c.rgb);
}

TEST(InkModel, RoundTripIsCloseButNotExact) {
    // The inks in between are (127, 109, 108); green and blue each come back one lower.
    EXPECT_EQ(ToRgb(ToInk({128, 128, 128})), (Triple{128, 127, 127}));
}

TEST(PixelRules, WorkedPixelsInEveryMode) {
    for (const WorkedPixel& p : kWorkedPixels) {
        for (int mode = Red; mode <= Yellow; ++mode) {
            // Pixels are stored blue, green, red and converted in place, so each mode needs a
            // fresh copy, and the comparison below reads the indexes backwards.
            uint8_t pixel[3] = {p.in.b, p.in.g, p.in.r};
            ExtractPixels(static_cast<ExtractMode>(mode), pixel, 1);
            const Rgb8& want = p.out[mode];
            EXPECT_EQ((Triple{pixel[2], pixel[1], pixel[0]}), (Triple{want.r, want.g, want.b}))
                << "mode " << mode << " on " << int{p.in.r} << "," << int{p.in.g} << "," << int{p.in.b};
        }
    }
}

}  // namespace
