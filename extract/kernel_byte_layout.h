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

// 0xFF on the bytes of `channel` (0 blue, 1 green, 2 red) in register `part`
// of a group's three.
constexpr ByteMask ChannelFill(int channel, int part) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) mask.byte[i] = (16 * part + i) % 3 == channel ? 0xFF : 0;
    return mask;
}

template <int channel>
struct ChannelFills {
    static constexpr ByteMask part[3] = {ChannelFill(channel, 0), ChannelFill(channel, 1), ChannelFill(channel, 2)};
};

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
