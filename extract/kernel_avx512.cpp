// The vector kernel for AVX-512BW: thirty-two 16-bit lanes a register, two
// registers (64 pixels) a step for the ink arithmetic; the light modes and
// the byte moves are the SSSE3 kernel's. Built with -mavx512bw; run only where
// the CPU has it and the OS saves the ZMM registers.
#include <immintrin.h>

#include "extract/kernel_avx512_lookups.h"
#include "extract/kernel_ink_math.h"
#include "extract/kernel_moves_ssse3.h"
#include "extract/kernel_rules.h"

namespace {

struct Lanes64 {
    __m512i a, b;  // pixels 0..31 and 32..63
};

#define EACH2(op) {op(x.a, y.a), op(x.b, y.b)}
#define EACH1(op, n) {op(x.a, n), op(x.b, n)}

// All ones in the lanes a comparison mask marks, as the other kernels give.
inline __m512i GreaterThanLanes(__m512i x, __m512i y) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(x, y)); }

inline __m512i WidenPair(__m128i low, __m128i high) {
    return _mm512_cvtepu8_epi16(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
}

inline void NarrowPair(__m512i x, __m128i* low, __m128i* high) {
    // The zero-masked form: the plain one starts from an undefined register,
    // which gcc 12 warns of.
    const __m256i bytes = _mm512_maskz_cvtusepi16_epi8(~__mmask32{0}, x);
    *low = _mm256_castsi256_si128(bytes);
    *high = _mm256_extracti128_si256(bytes, 1);
}

// The registers of CyanWithoutPlanes (kernel_rules.h): 64 pixels, its ORs
// and its selection one ternary logic step each.
struct Bytes64 {
    using R = __m512i;
    static constexpr int kBytes = 64;
    static R Load(const uint8_t* at) { return _mm512_load_si512(at); }
    static R LoadU(const uint8_t* at) { return _mm512_loadu_si512(at); }
    static void StoreU(uint8_t* at, R x) { _mm512_storeu_si512(at, x); }
    static R And(R a, R b) { return _mm512_and_si512(a, b); }
    static R Or3(R a, R b, R c) { return _mm512_ternarylogic_epi32(a, b, c, 0xFE); }        // a | b | c
    static R MulHi(R a, R b) { return _mm512_mulhi_epu16(a, b); }
    static R ShiftRight8(R a) { return _mm512_srli_epi16(a, 8); }
    static R ShiftLeft8(R a) { return _mm512_slli_epi16(a, 8); }
    static R Select(R mask, R a, R b) { return _mm512_ternarylogic_epi32(mask, a, b, 0xCA); }  // mask ? a : b
};

template <>
struct VectorOps<Lanes64> {
    using V = Lanes64;
    static constexpr int kGroups = 4;
    static V Load(const uint16_t* lanes) {
        const __m512i value = _mm512_load_si512(lanes);
        return {value, value};
    }
    static V Add(V x, V y) { return EACH2(_mm512_add_epi16); }
    static V Sub(V x, V y) { return EACH2(_mm512_sub_epi16); }
    static V MulLo(V x, V y) { return EACH2(_mm512_mullo_epi16); }
    static V MulHi(V x, V y) { return EACH2(_mm512_mulhi_epu16); }
    static V Min(V x, V y) { return EACH2(_mm512_min_epi16); }
    static V GreaterThan(V x, V y) { return EACH2(GreaterThanLanes); }
    static constexpr bool kLooksUp = true;
    static V LookUp64(const uint16_t* table, V i) { return {LookUp64Lanes(table, i.a), LookUp64Lanes(table, i.b)}; }
    static V LookUp128(const uint16_t* table, V i) { return {LookUp128Lanes(table, i.a), LookUp128Lanes(table, i.b)}; }
    static V AddOneWhereAtLeast(V x, V a, V b) {
        return {AddOneWhereAtLeastLanes(x.a, a.a, b.a), AddOneWhereAtLeastLanes(x.b, a.b, b.b)};
    }
    template <int n>
    static V ShiftRight(V x) { return EACH1(_mm512_srli_epi16, n); }
    template <int n>
    static V ShiftLeft(V x) { return EACH1(_mm512_slli_epi16, n); }
    using CyanRegisters = Bytes64;  // cyan without planes (kernel_rules.h)
    static V Widen(const __m128i bytes[4]) { return {WidenPair(bytes[0], bytes[1]), WidenPair(bytes[2], bytes[3])}; }
    static void Narrow(V x, __m128i bytes[4]) {
        NarrowPair(x.a, &bytes[0], &bytes[1]);
        NarrowPair(x.b, &bytes[2], &bytes[3]);
    }
};

#undef EACH1
#undef EACH2

}  // namespace

void ExtractPixelsAvx512(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<Lanes64>(mode, pixels, count);
}
