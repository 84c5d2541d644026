// The x86 intrinsics as SIMDe implements them in portable code, under their
// own names, so that a kernel written for AVX-512 builds and runs on any
// CPU; with the nine that Debian's SIMDe (0.7.4) lacks, written here over
// its types. Reached through this folder's immintrin.h, emmintrin.h and
// tmmintrin.h, which a kernel's source includes as it would the compiler's.
#ifndef QUARVELTON_TESTS_SIMDE_INTRINSICS_H
#define QUARVELTON_TESTS_SIMDE_INTRINSICS_H

// Portable code only: no native intrinsics under SIMDe, whatever this CPU has.
#define SIMDE_NO_NATIVE
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <stdint.h>
#include <string.h>

// The mask types, which SIMDe names only in its own way.
typedef simde__mmask32 __mmask32;
typedef simde__mmask64 __mmask64;

inline void simde_mm512_mask_storeu_epi8(void* to, simde__mmask64 k, simde__m512i a) {
    const simde__m512i_private lanes = simde__m512i_to_private(a);
    uint8_t* bytes = static_cast<uint8_t*>(to);
    for (int i = 0; i < 64; ++i) {
        if ((k >> i) & 1) bytes[i] = lanes.u8[i];
    }
}

inline simde__m512i simde_mm512_maskz_loadu_epi8(simde__mmask64 k, const void* from) {
    simde__m512i_private lanes;
    const uint8_t* bytes = static_cast<const uint8_t*>(from);
    for (int i = 0; i < 64; ++i) lanes.u8[i] = (k >> i) & 1 ? bytes[i] : 0;
    return simde__m512i_from_private(lanes);
}

inline simde__m512i simde_mm512_mulhi_epu16(simde__m512i a, simde__m512i b) {
    const simde__m512i_private x = simde__m512i_to_private(a), y = simde__m512i_to_private(b);
    simde__m512i_private r;
    for (int i = 0; i < 32; ++i) r.u16[i] = static_cast<uint16_t>((uint32_t{x.u16[i]} * y.u16[i]) >> 16);
    return simde__m512i_from_private(r);
}

inline simde__mmask32 simde_mm512_cmpgt_epi16_mask(simde__m512i a, simde__m512i b) {
    const simde__m512i_private x = simde__m512i_to_private(a), y = simde__m512i_to_private(b);
    simde__mmask32 k = 0;
    for (int i = 0; i < 32; ++i) k |= static_cast<simde__mmask32>(x.i16[i] > y.i16[i]) << i;
    return k;
}

inline simde__m512i simde_mm512_cvtepu8_epi16(simde__m256i a) {
    const simde__m256i_private x = simde__m256i_to_private(a);
    simde__m512i_private r;
    for (int i = 0; i < 32; ++i) r.u16[i] = x.u8[i];
    return simde__m512i_from_private(r);
}

// The 64-bit lanes of b then a (a above), from lane `count` on, zeroed where k is clear.
inline simde__m512i simde_mm512_maskz_alignr_epi64(simde__mmask8 k, simde__m512i a, simde__m512i b, int count) {
    const simde__m512i_private x = simde__m512i_to_private(a), y = simde__m512i_to_private(b);
    simde__m512i_private r;
    count &= 7;
    for (int i = 0; i < 8; ++i) {
        const int from = i + count;
        r.u64[i] = (k >> i) & 1 ? (from < 8 ? y.u64[from] : x.u64[from - 8]) : 0;
    }
    return simde__m512i_from_private(r);
}

// Unsigned 16-bit lanes to bytes, saturated at 255, zeroed where k is clear.
inline simde__m256i simde_mm512_maskz_cvtusepi16_epi8(simde__mmask32 k, simde__m512i a) {
    const simde__m512i_private x = simde__m512i_to_private(a);
    simde__m256i_private r;
    for (int i = 0; i < 32; ++i) r.u8[i] = (k >> i) & 1 ? static_cast<uint8_t>(x.u16[i] > 255 ? 255 : x.u16[i]) : 0;
    return simde__m256i_from_private(r);
}

inline simde__mmask32 simde_mm512_cmpgt_epu16_mask(simde__m512i a, simde__m512i b) {
    const simde__m512i_private x = simde__m512i_to_private(a), y = simde__m512i_to_private(b);
    simde__mmask32 k = 0;
    for (int i = 0; i < 32; ++i) k |= static_cast<simde__mmask32>(x.u16[i] > y.u16[i]) << i;
    return k;
}

// a - b in the lanes k marks, src's lanes elsewhere.
inline simde__m512i simde_mm512_mask_sub_epi16(simde__m512i src, simde__mmask32 k, simde__m512i a, simde__m512i b) {
    const simde__m512i_private s = simde__m512i_to_private(src), x = simde__m512i_to_private(a),
                               y = simde__m512i_to_private(b);
    simde__m512i_private r;
    for (int i = 0; i < 32; ++i) r.u16[i] = (k >> i) & 1 ? static_cast<uint16_t>(x.u16[i] - y.u16[i]) : s.u16[i];
    return simde__m512i_from_private(r);
}

#define _mm512_cmpgt_epu16_mask(a, b) simde_mm512_cmpgt_epu16_mask(a, b)
#define _mm512_mask_sub_epi16(src, k, a, b) simde_mm512_mask_sub_epi16(src, k, a, b)
#define _mm512_mask_storeu_epi8(to, k, a) simde_mm512_mask_storeu_epi8(to, k, a)
#define _mm512_maskz_loadu_epi8(k, from) simde_mm512_maskz_loadu_epi8(k, from)
#define _mm512_mulhi_epu16(a, b) simde_mm512_mulhi_epu16(a, b)
#define _mm512_cmpgt_epi16_mask(a, b) simde_mm512_cmpgt_epi16_mask(a, b)
#define _mm512_cvtepu8_epi16(a) simde_mm512_cvtepu8_epi16(a)
#define _mm512_maskz_alignr_epi64(k, a, b, count) simde_mm512_maskz_alignr_epi64(k, a, b, count)
#define _mm512_maskz_cvtusepi16_epi8(k, a) simde_mm512_maskz_cvtusepi16_epi8(k, a)

#endif
