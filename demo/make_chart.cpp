// Writes the demo's sample: a colour chart of hue (left to right) against
// lightness (white at the top, black at the bottom), above a grey ramp.
//   make_chart OUT.png
#include <stdio.h>

#include <algorithm>
#include <cmath>

#include "demo/image_file.h"

namespace {

constexpr int kWidth = 384, kChartHeight = 216, kRampHeight = 40;

float HueChannel(float p, float q, float t) {
    t -= std::floor(t);
    if (t < 1.f / 6) return p + (q - p) * 6 * t;
    if (t < 1.f / 2) return q;
    if (t < 2.f / 3) return p + (q - p) * (2.f / 3 - t) * 6;
    return p;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_chart OUT.png\n");
        return 2;
    }
    RgbImage chart;
    chart.width = kWidth;
    chart.height = kChartHeight + kRampHeight;
    chart.rgb.resize(size_t{3} * chart.width * chart.height);
    for (int y = 0; y < chart.height; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &chart.rgb[(size_t{1} * y * kWidth + x) * 3];
            if (y >= kChartHeight) {
                p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
                continue;
            }
            // Fully saturated HSL: hue from x, lightness from y.
            const float hue = static_cast<float>(x) / kWidth;
            const float lightness = 1.f - static_cast<float>(y) / (kChartHeight - 1);
            const float q = lightness < 0.5f ? lightness * 2 : 1.f;
            const float pl = 2 * lightness - q;
            p[0] = ToByte(HueChannel(pl, q, hue + 1.f / 3));
            p[1] = ToByte(HueChannel(pl, q, hue));
            p[2] = ToByte(HueChannel(pl, q, hue - 1.f / 3));
        }
    }
    std::string error;
    if (!WriteImage(argv[1], chart, &error)) {
        fprintf(stderr, "make_chart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
