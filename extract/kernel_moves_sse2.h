// The byte moves of the SSE2 kernel, which has no byte shuffle: planes are
// taken from the 3-byte pixels and put back by networks of unpacks and
// packs, and the light modes move bytes with whole-register shifts under
// masks. The same Gather, Join and LightGroup as the SSSE3 moves.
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

// Planes by a network of unpacks, for want of a byte shuffle. One round
// interleaves the bytes of the low halves of (a, b's high half),
// (a's high half, c) and (b, c's high half); four rounds take the 48 bytes of
// 16 pixels to their blue, green and red planes, 24 instructions in all, and
// four rounds of the inverse take the planes back.
inline void Merge(__m128i& a, __m128i& b, __m128i& c) {
    const __m128i x = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    const __m128i y = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    const __m128i z = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = x;
    b = y;
    c = z;
}

// The inverse of Merge: each register's even and odd bytes apart again, as
// the low bytes of 16-bit lanes, packed back.
inline void Split(__m128i& a, __m128i& b, __m128i& c) {
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i x = a, y = b, z = c;
    a = _mm_packus_epi16(_mm_and_si128(x, low), _mm_and_si128(y, low));
    b = _mm_packus_epi16(_mm_and_si128(z, low), _mm_srli_epi16(x, 8));
    c = _mm_packus_epi16(_mm_srli_epi16(y, 8), _mm_srli_epi16(z, 8));
}

constexpr int kNetworkRounds = 4;

// Cyan by arithmetic on every byte rather than through planes
// (CyanWithoutPlanes, kernel_rules.h), on these registers: the networks
// cost more than the arithmetic they spare.
struct Bytes16 {
    using R = __m128i;
    static constexpr int kBytes = 16;
    static R Load(const uint8_t* at) { return _mm_load_si128(reinterpret_cast<const R*>(at)); }
    static R LoadU(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const R*>(at)); }
    static void StoreU(uint8_t* at, R x) { _mm_storeu_si128(reinterpret_cast<R*>(at), x); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R Or3(R a, R b, R c) { return _mm_or_si128(_mm_or_si128(a, b), c); }
    static R MulHi(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R ShiftRight8(R a) { return _mm_srli_epi16(a, 8); }
    static R ShiftLeft8(R a) { return _mm_slli_epi16(a, 8); }
    static R Select(R mask, R a, R b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
};
using CyanRegisters = Bytes16;

template <int channel>
inline __m128i Gather(const __m128i in[3]) {
    // The other planes come out of the same rounds: the compiler computes
    // them once for all of a group's Gathers.
    __m128i plane[3] = {in[0], in[1], in[2]};
    for (int round = 0; round < kNetworkRounds; ++round) Merge(plane[0], plane[1], plane[2]);
    return plane[channel];
}

template <bool blueFull, bool greenFull, bool redFull>
inline void Join(__m128i blue, __m128i green, __m128i red, __m128i out[3]) {
    const __m128i full = _mm_set1_epi8(-1);
    out[0] = blueFull ? full : blue;
    out[1] = greenFull ? full : green;
    out[2] = redFull ? full : red;
    for (int round = 0; round < kNetworkRounds; ++round) Split(out[0], out[1], out[2]);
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
