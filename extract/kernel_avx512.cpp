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

// Register `part` of the three of a cyan step (64 pixels, 192 bytes): 0xFF
// on its reds; and 0xFF on its blues with cyan's least green on its greens.
struct CyanStepMasks {
    alignas(64) uint8_t reds[3][64];
    alignas(64) uint8_t fill[3][64];
};

constexpr CyanStepMasks MakeCyanStepMasks() {
    CyanStepMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 64; ++i) {
            const int channel = (64 * part + i) % 3;
            masks.reds[part][i] = channel == 2 ? 0xFF : 0;
            masks.fill[part][i] = channel == 0 ? 0xFF : channel == 1 ? kCyanGreenBase : 0;
        }
    }
    return masks;
}

inline constexpr CyanStepMasks kCyanStepMasks = MakeCyanStepMasks();

// Cyan on 64 pixels without planes or shuffles. A pixel's green becomes
// kCyanGreenBase + (63 * r) / 255 of its red, the byte after it: a load one
// byte on puts each red under its green, the product is taken of every byte
// of it (odd and even bytes apart, in 16-bit lanes), and two ternary logic
// steps OR in the base and the blues' 255, then keep the reds. Reads the
// byte after the 64 pixels, so the caller takes it only where one follows.
inline void CyanStepLanes(uint8_t* bytes) {
    const __m512i times = _mm512_load_si512(Constant<kTimes63Over255>::lanes);
    const __m512i lowBytes = _mm512_set1_epi16(0xFF);
    for (int part = 0; part < 3; ++part) {
        uint8_t* at = bytes + 64 * part;
        const __m512i in = _mm512_loadu_si512(at), next = _mm512_loadu_si512(at + 1);
        const __m512i ofEven = _mm512_mulhi_epu16(_mm512_and_si512(next, lowBytes), times);
        const __m512i ofOdd = _mm512_slli_epi16(_mm512_mulhi_epu16(_mm512_srli_epi16(next, 8), times), 8);
        // 0xFE: a | b | c. 0xCA: a ? b : c, bit by bit.
        const __m512i made = _mm512_ternarylogic_epi32(ofEven, ofOdd, _mm512_load_si512(kCyanStepMasks.fill[part]), 0xFE);
        _mm512_storeu_si512(at, _mm512_ternarylogic_epi32(_mm512_load_si512(kCyanStepMasks.reds[part]), in, made, 0xCA));
    }
}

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
    static constexpr size_t kCyanStepPixels = 64;
    static void CyanStep(uint8_t* bytes) { CyanStepLanes(bytes); }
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
