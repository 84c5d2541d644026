// The arithmetic of the SSE kernels: eight unsigned 16-bit lanes a register,
// SSE2 instructions only, shared by the SSE2 and SSSE3 kernels (which differ
// in how they move bytes). With sixteen registers (x86-64) a step works on
// four registers (32 pixels); with the eight of 32-bit x86 that would spill,
// so there it takes two (16 pixels). Included by the two kernels' source
// files, each with its own instruction set.
#ifndef QUARVELTON_KERNEL_SSE_LANES_H
#define QUARVELTON_KERNEL_SSE_LANES_H

#include <emmintrin.h>

#include "extract/kernel_ink_math.h"

namespace {

// Written out register by register: gcc keeps these in registers, where a
// loop over an array of them ends up in memory.
#if defined(__x86_64__)
struct Lanes {
    __m128i p0, p8, p16, p24;  // pixels 0..7, 8..15, 16..23, 24..31
};
#define EACH2(op) {op(a.p0, b.p0), op(a.p8, b.p8), op(a.p16, b.p16), op(a.p24, b.p24)}
#define EACH1(op, n) {op(a.p0, n), op(a.p8, n), op(a.p16, n), op(a.p24, n)}
#define ALL(x) {x, x, x, x}
constexpr int kGroupsAtOnce = 2;
#else
struct Lanes {
    __m128i p0, p8;  // pixels 0..7, 8..15
};
#define EACH2(op) {op(a.p0, b.p0), op(a.p8, b.p8)}
#define EACH1(op, n) {op(a.p0, n), op(a.p8, n)}
#define ALL(x) {x, x}
constexpr int kGroupsAtOnce = 1;
#endif

template <>
struct VectorOps<Lanes> {
    using V = Lanes;
    static constexpr int kGroups = kGroupsAtOnce;
    static V Load(const uint16_t* lanes) {
        const __m128i value = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
        return ALL(value);
    }
    static V Add(V a, V b) { return EACH2(_mm_add_epi16); }
    static V Sub(V a, V b) { return EACH2(_mm_sub_epi16); }
    static V MulLo(V a, V b) { return EACH2(_mm_mullo_epi16); }
    static V MulHi(V a, V b) { return EACH2(_mm_mulhi_epu16); }
    static V Min(V a, V b) { return EACH2(_mm_min_epi16); }
    static V GreaterThan(V a, V b) { return EACH2(_mm_cmpgt_epi16); }
    template <int n>
    static V ShiftRight(V a) { return EACH1(_mm_srli_epi16, n); }
    template <int n>
    static V ShiftLeft(V a) { return EACH1(_mm_slli_epi16, n); }
    static V Widen(const __m128i bytes[kGroups]) {
        const __m128i zero = _mm_setzero_si128();
#if defined(__x86_64__)
        return {_mm_unpacklo_epi8(bytes[0], zero), _mm_unpackhi_epi8(bytes[0], zero),
                _mm_unpacklo_epi8(bytes[1], zero), _mm_unpackhi_epi8(bytes[1], zero)};
#else
        return {_mm_unpacklo_epi8(bytes[0], zero), _mm_unpackhi_epi8(bytes[0], zero)};
#endif
    }
    static void Narrow(V a, __m128i bytes[kGroups]) {
        bytes[0] = _mm_packus_epi16(a.p0, a.p8);
#if defined(__x86_64__)
        bytes[1] = _mm_packus_epi16(a.p16, a.p24);
#endif
    }
};

#undef ALL
#undef EACH1
#undef EACH2

}  // namespace

#endif
