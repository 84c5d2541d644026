// The vector kernel for AVX2: the SSSE3 byte shuffles, and the arithmetic on
// one register of sixteen 16-bit lanes for 16 pixels.
// Built with -mavx2; run only where the CPU has it.
#include <immintrin.h>

#include "extract/pixel_kernels.h"
#include "extract/vector_rules.h"

namespace {

template <>
struct VectorOps<__m256i> {
    using V = __m256i;
    static V Set(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V GreaterThan(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V SignMask(V a) { return _mm256_srai_epi16(a, 15); }
    template <int n>
    static V ShiftRight(V a) { return _mm256_srli_epi16(a, n); }
    template <int n>
    static V ShiftLeft(V a) { return _mm256_slli_epi16(a, n); }
    static V Widen(__m128i bytes) { return _mm256_cvtepu8_epi16(bytes); }
    static __m128i Narrow(V a) { return _mm_packus_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)); }
};

}  // namespace

void ExtractPixelsAvx2(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<__m256i>(mode, pixels, count);
}
