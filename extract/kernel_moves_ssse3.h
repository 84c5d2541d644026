// The byte moves of the SSSE3, AVX2 and AVX-512 kernels: pshufb moves any
// byte of a register to any other. Gather takes one channel of 16 pixels into
// a plane, Join puts three planes back, LightGroup is a light mode on 16
// pixels.
#ifndef QUARVELTON_KERNEL_MOVES_SSSE3_H
#define QUARVELTON_KERNEL_MOVES_SSSE3_H

#if !defined(__SSSE3__)
#error "the pshufb byte moves need SSSE3: build this file with -mssse3, or use kernel_moves_sse2.h"
#endif
#define QUARVELTON_KERNEL_MOVES 1
#include <emmintrin.h>
#include <stdint.h>
#include <tmmintrin.h>

#include "extract/extract_mode.h"
#include "extract/kernel_byte_layout.h"

namespace {

constexpr uint8_t kNone = 0x80;  // pshufb: this byte becomes 0

// Plane `channel` (0 blue, 1 green, 2 red) gathered from register `part` of three.
constexpr ByteMask GatherMask(int channel, int part) {
    ByteMask mask{};
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int at = 3 * pixel + channel;
        mask.byte[pixel] = at / 16 == part ? static_cast<uint8_t>(at % 16) : kNone;
    }
    return mask;
}

// Output register `part` of three, taking `channel` from its plane.
constexpr ByteMask ScatterMask(int channel, int part) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) {
        const int at = 16 * part + i;
        mask.byte[i] = at % 3 == channel ? static_cast<uint8_t>(at / 3) : kNone;
    }
    return mask;
}

template <int channel>
struct PlaneMasks {
    static constexpr ByteMask gather[3] = {GatherMask(channel, 0), GatherMask(channel, 1), GatherMask(channel, 2)};
    static constexpr ByteMask scatter[3] = {ScatterMask(channel, 0), ScatterMask(channel, 1), ScatterMask(channel, 2)};
};

// Cyan through its red plane (kernel_rules.h), a plane costing three
// shuffles: no registers for CyanWithoutPlanes. AVX2 and AVX-512BW name
// their own in their VectorOps, with the byte blends SSSE3 lacks.
struct NoCyanRegisters {
    static constexpr int kBytes = 0;
};
using CyanRegisters = NoCyanRegisters;

template <int channel>
inline __m128i Gather(const __m128i in[3]) {
    using M = PlaneMasks<channel>;
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], Mask(M::gather[0])),
                                     _mm_shuffle_epi8(in[1], Mask(M::gather[1]))),
                        _mm_shuffle_epi8(in[2], Mask(M::gather[2])));
}

// Adds a plane into the three output registers; a plane that is all 255
// (`full`) is just a fill.
template <int channel, bool full>
inline void Scatter(__m128i plane, __m128i out[3]) {
    using M = PlaneMasks<channel>;
    for (int part = 0; part < 3; ++part) {
        const __m128i bytes = full ? Mask(ChannelFills<channel>::part[part]) : _mm_shuffle_epi8(plane, Mask(M::scatter[part]));
        out[part] = _mm_or_si128(out[part], bytes);
    }
}

// Two planes, `low` and `high` (channels lowChannel < highChannel), as the
// bytes of 16-bit pairs, then shuffled into output register `part` from the
// pairs of pixels 0..7 (`half` 0) or 8..15 (`half` 1).
constexpr ByteMask PairMask(int lowChannel, int highChannel, int part, int half) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) {
        const int at = 16 * part + i, pixel = at / 3 - 8 * half, channel = at % 3;
        const bool ours = pixel >= 0 && pixel < 8 && (channel == lowChannel || channel == highChannel);
        mask.byte[i] = ours ? static_cast<uint8_t>(2 * pixel + (channel == highChannel)) : kNone;
    }
    return mask;
}

template <int lowChannel, int highChannel>
struct PairMasks {
    // Register 0 holds pixels 0..5, register 1 pixels 5..10, register 2 pixels 10..15.
    static constexpr ByteMask first[3] = {PairMask(lowChannel, highChannel, 0, 0), PairMask(lowChannel, highChannel, 1, 0),
                                          PairMask(lowChannel, highChannel, 1, 1)};
    static constexpr ByteMask last = PairMask(lowChannel, highChannel, 2, 1);
};

// Two made planes and one full: interleaved into pairs first (two unpacks),
// which four shuffles spread, where each plane alone takes three.
template <int lowChannel, int highChannel, int fullChannel>
inline void JoinPairs(__m128i low, __m128i high, __m128i out[3]) {
    using M = PairMasks<lowChannel, highChannel>;
    const __m128i pairs[2] = {_mm_unpacklo_epi8(low, high), _mm_unpackhi_epi8(low, high)};
    const __m128i fill[3] = {Mask(ChannelFills<fullChannel>::part[0]), Mask(ChannelFills<fullChannel>::part[1]),
                             Mask(ChannelFills<fullChannel>::part[2])};
    out[0] = _mm_or_si128(_mm_shuffle_epi8(pairs[0], Mask(M::first[0])), fill[0]);
    out[1] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(pairs[0], Mask(M::first[1])),
                                       _mm_shuffle_epi8(pairs[1], Mask(M::first[2]))),
                          fill[1]);
    out[2] = _mm_or_si128(_mm_shuffle_epi8(pairs[1], Mask(M::last)), fill[2]);
}

// The three planes back into the group's 48 bytes; a plane marked full is all 255.
template <bool blueFull, bool greenFull, bool redFull>
inline void Join(__m128i blue, __m128i green, __m128i red, __m128i out[3]) {
    if constexpr (blueFull + greenFull + redFull == 1) {
        if constexpr (blueFull) return JoinPairs<1, 2, 0>(green, red, out);
        if constexpr (greenFull) return JoinPairs<0, 2, 1>(blue, red, out);
        if constexpr (redFull) return JoinPairs<0, 1, 2>(blue, green, out);
    }
    out[0] = out[1] = out[2] = _mm_setzero_si128();
    Scatter<0, blueFull>(blue, out);
    Scatter<1, greenFull>(green, out);
    Scatter<2, redFull>(red, out);
}

// ---- Light modes: every output byte is one byte of the same pixel, or 255 ----

// Output register `part` is built from two byte windows of the group:
// `low` = bytes 16 * part - 2 .. + 13 and `high` = bytes 16 * part + 2 .. + 17.
// Each source byte lies in the same pixel, so in one of the two windows.
struct LightMasks {
    ByteMask low[3], high[3], fill[3];
};

constexpr LightMasks MakeLightMasks(ExtractMode mode) {
    LightMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 16; ++i) {
            const int at = 16 * part + i;
            const int from = LightSourceByte(mode, at);
            masks.low[part].byte[i] = masks.high[part].byte[i] = kNone;
            if (from < 0) {
                masks.fill[part].byte[i] = 0xFF;
                continue;
            }
            const int inLow = from - (16 * part - 2);
            if (inLow >= 0 && inLow < 16) {
                masks.low[part].byte[i] = static_cast<uint8_t>(inLow);
            } else {
                masks.high[part].byte[i] = static_cast<uint8_t>(from - (16 * part + 2));
            }
        }
    }
    return masks;
}

template <ExtractMode mode>
struct LightMaskTable {
    static constexpr LightMasks masks = MakeLightMasks(mode);
};

template <ExtractMode mode>
inline void LightGroup(uint8_t* bytes) {
    const LightMasks& m = LightMaskTable<mode>::masks;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    const __m128i low[3] = {_mm_alignr_epi8(a, zero, 14), _mm_alignr_epi8(b, a, 14), _mm_alignr_epi8(c, b, 14)};
    const __m128i high[3] = {_mm_alignr_epi8(b, a, 2), _mm_alignr_epi8(c, b, 2), _mm_alignr_epi8(zero, c, 2)};
    for (int part = 0; part < 3; ++part) {
        const __m128i out = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(low[part], Mask(m.low[part])), _mm_shuffle_epi8(high[part], Mask(m.high[part]))),
            Mask(m.fill[part]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * part), out);
    }
}


}  // namespace

#endif
