// Where the bytes of 3-byte pixels (blue, green, red) go in the light modes,
// and the 16-byte masks the byte moves are made of; shared by both kinds of
// byte moves.
#ifndef QUARVELTON_KERNEL_BYTE_LAYOUT_H
#define QUARVELTON_KERNEL_BYTE_LAYOUT_H

#include <emmintrin.h>
#include <stdint.h>

#include "extract/extract_mode.h"

namespace {

struct alignas(16) ByteMask {
    uint8_t byte[16];
};

inline __m128i Mask(const ByteMask& mask) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.byte)); }

// The channel (0 blue, 1 green, 2 red) a light mode keeps.
constexpr int KeptChannel(ExtractMode mode) { return mode == Red ? 2 : mode == Green ? 1 : 0; }

// The channel a light mode copies into output channel `channel`; -1 for 255.
constexpr int LightSource(ExtractMode mode, int channel) {
    return channel == KeptChannel(mode) ? -1 : KeptChannel(mode);
}

// The byte of a group that a light mode copies into byte `at`, always one of
// the same pixel; -1 where the byte becomes 255.
constexpr int LightSourceByte(ExtractMode mode, int at) {
    const int source = LightSource(mode, at % 3);
    return source < 0 ? -1 : at - at % 3 + source;
}

}  // namespace

#endif
