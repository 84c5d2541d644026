// Worked examples of the six rules, (red, green, blue) in and out, shared by
// the native tests and the tests of the built module.
#ifndef QUARVELTON_WORKED_VALUES_H
#define QUARVELTON_WORKED_VALUES_H

#include <stdint.h>

struct Rgb8 {
    uint8_t r, g, b;
};

struct WorkedPixel {
    Rgb8 in;
    Rgb8 out[6];  // Red, Green, Blue, Cyan, Magenta, Yellow
};

inline const WorkedPixel kWorkedPixels[] = {
    {{0, 0, 0}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 192, 255}, {255, 0, 176}, {255, 255, 0}}},
    {{255, 255, 255},
     {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
    {{128, 128, 128},
     {{255, 128, 128}, {128, 255, 128}, {128, 128, 255}, {128, 223, 255}, {255, 146, 221}, {255, 255, 147}}},
    {{200, 100, 50},
     {{255, 200, 200}, {100, 255, 100}, {50, 50, 255}, {200, 241, 255}, {255, 105, 208}, {255, 255, 61}}},
    // k = 338: the magenta ink clamps to 0 and prints white.
    {{0, 255, 0}, {{255, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 192, 255}, {255, 255, 255}, {255, 255, 0}}},
    // Yellow ink 23, from the unclamped k.
    {{0, 255, 255},
     {{255, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 192, 255}, {255, 255, 255}, {255, 255, 232}}},
};

#endif
