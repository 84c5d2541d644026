// The byte moves of the SSE2 kernel, which has no byte shuffle: pixels are
// moved between their 3-byte form and 32-bit slots (blue, green, red, 0) with
// masks and whole-register shifts, and planes are taken from the slots with
// 32-bit shifts and packs. The same Gather, Join and LightGroup as the
// SSSE3 moves.
#ifndef QUARVELTON_KERNEL_MOVES_SSE2_H
#define QUARVELTON_KERNEL_MOVES_SSE2_H

#if defined(__SSSE3__)
#error "built with SSSE3: its kernels take kernel_moves_ssse3.h, this file is for SSE2 alone"
#endif
#define QUARVELTON_KERNEL_MOVES 1
#include <emmintrin.h>
#include <stdint.h>

#include "extract/extract_mode.h"
#include "extract/kernel_byte_layout.h"

namespace {

// 0xFF on the bytes [from, from + 3) of each of the four pixels, `stride` apart.
constexpr ByteMask PixelBytes(int pixel, int stride) {
    ByteMask mask{};
    for (int i = 0; i < 3; ++i) mask.byte[stride * pixel + i] = 0xFF;
    return mask;
}

struct SlotMasks {
    static constexpr ByteMask packed[4] = {PixelBytes(0, 3), PixelBytes(1, 3), PixelBytes(2, 3), PixelBytes(3, 3)};
    static constexpr ByteMask slot[4] = {PixelBytes(0, 4), PixelBytes(1, 4), PixelBytes(2, 4), PixelBytes(3, 4)};
};

// `x` moved `bytes` bytes up the register (`up`) or down.
template <int bytes, bool up>
inline __m128i MoveBytes(__m128i x) {
    return up ? _mm_slli_si128(x, bytes) : _mm_srli_si128(x, bytes);
}

// Pixel k of `v`, under masks[k], moved k bytes up or down: between the
// 3-byte and the 4-byte spacing.
template <bool up>
inline __m128i Respace(__m128i v, const ByteMask (&masks)[4]) {
    const auto group = [&](int k) { return _mm_and_si128(v, Mask(masks[k])); };
    return _mm_or_si128(_mm_or_si128(group(0), MoveBytes<1, up>(group(1))),
                        _mm_or_si128(MoveBytes<2, up>(group(2)), MoveBytes<3, up>(group(3))));
}

// Four packed pixels (the low 12 bytes) into four 32-bit slots.
inline __m128i Spread(__m128i packed) { return Respace<true>(packed, SlotMasks::packed); }

// The inverse: four slots into four packed pixels in the low 12 bytes, the rest 0.
inline __m128i Compact(__m128i slots) { return Respace<false>(slots, SlotMasks::slot); }

template <int channel>
inline __m128i Gather(const __m128i in[3]) {
    const __m128i packed[4] = {in[0], _mm_or_si128(_mm_srli_si128(in[0], 12), _mm_slli_si128(in[1], 4)),
                               _mm_or_si128(_mm_srli_si128(in[1], 8), _mm_slli_si128(in[2], 8)),
                               _mm_srli_si128(in[2], 4)};
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128i lanes[4];
    for (int k = 0; k < 4; ++k) lanes[k] = _mm_and_si128(_mm_srli_epi32(Spread(packed[k]), 8 * channel), low);
    return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]));
}

template <bool blueFull, bool greenFull, bool redFull>
inline void Join(__m128i blue, __m128i green, __m128i red, __m128i out[3]) {
    const __m128i full = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
    if (blueFull) blue = full;
    if (greenFull) green = full;
    if (redFull) red = full;
    const __m128i blueGreen[2] = {_mm_unpacklo_epi8(blue, green), _mm_unpackhi_epi8(blue, green)};
    const __m128i redZero[2] = {_mm_unpacklo_epi8(red, zero), _mm_unpackhi_epi8(red, zero)};
    const __m128i packed[4] = {Compact(_mm_unpacklo_epi16(blueGreen[0], redZero[0])),
                               Compact(_mm_unpackhi_epi16(blueGreen[0], redZero[0])),
                               Compact(_mm_unpacklo_epi16(blueGreen[1], redZero[1])),
                               Compact(_mm_unpackhi_epi16(blueGreen[1], redZero[1]))};
    out[0] = _mm_or_si128(packed[0], _mm_slli_si128(packed[1], 12));
    out[1] = _mm_or_si128(_mm_srli_si128(packed[1], 4), _mm_slli_si128(packed[2], 8));
    out[2] = _mm_or_si128(_mm_srli_si128(packed[2], 8), _mm_slli_si128(packed[3], 4));
}

// Light modes: each output byte is 255 or a byte of its own pixel, 1 or 2
// bytes away. Output register `part` takes, for each distance d, the group's
// bytes shifted by d under a mask of the bytes that lie that far from their source.
struct LightShiftMasks {
    ByteMask shifted[3][4], fill[3];  // distances -2, -1, 1, 2
};

constexpr int kDistances[4] = {-2, -1, 1, 2};

constexpr LightShiftMasks MakeLightShiftMasks(ExtractMode mode) {
    LightShiftMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 16; ++i) {
            const int at = 16 * part + i;
            const int from = LightSourceByte(mode, at);
            if (from < 0) {
                masks.fill[part].byte[i] = 0xFF;
                continue;
            }
            const int distance = from - at;
            for (int d = 0; d < 4; ++d) {
                if (kDistances[d] == distance) masks.shifted[part][d].byte[i] = 0xFF;
            }
        }
    }
    return masks;
}

template <ExtractMode mode>
struct LightShiftTable {
    static constexpr LightShiftMasks masks = MakeLightShiftMasks(mode);
};

// Bytes 16 * part + distance .. + 15 of the group (0 outside it).
template <int distance>
inline __m128i Window(const __m128i in[3], int part) {
    if constexpr (distance > 0) {
        const __m128i next = part < 2 ? _mm_slli_si128(in[part + 1], 16 - distance) : _mm_setzero_si128();
        return _mm_or_si128(_mm_srli_si128(in[part], distance), next);
    } else {
        const __m128i previous = part > 0 ? _mm_srli_si128(in[part - 1], 16 + distance) : _mm_setzero_si128();
        return _mm_or_si128(_mm_slli_si128(in[part], -distance), previous);
    }
}

template <ExtractMode mode, int d>
inline __m128i Shifted(const __m128i in[3], int part) {
    return _mm_and_si128(Window<kDistances[d]>(in, part), Mask(LightShiftTable<mode>::masks.shifted[part][d]));
}

template <ExtractMode mode>
inline void LightGroup(uint8_t* bytes) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32))};
    constexpr int kept = KeptChannel(mode);
    for (int part = 0; part < 3; ++part) {
        __m128i out = Mask(LightShiftTable<mode>::masks.fill[part]);
        // Only the distances this mode uses: from the kept channel to the other two.
        if constexpr (kept >= 2) out = _mm_or_si128(out, Shifted<mode, 3>(in, part));
        if constexpr (kept >= 1) out = _mm_or_si128(out, Shifted<mode, 2>(in, part));
        if constexpr (kept <= 1) out = _mm_or_si128(out, Shifted<mode, 1>(in, part));
        if constexpr (kept == 0) out = _mm_or_si128(out, Shifted<mode, 0>(in, part));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * part), out);
    }
}

}  // namespace

#endif
