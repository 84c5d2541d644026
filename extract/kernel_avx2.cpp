// The vector kernel for AVX2: the SSSE3 byte shuffles, and the arithmetic on
// sixteen 16-bit lanes a register, two registers (32 pixels) at a time.
// Built with -mavx2; run only where the CPU has it.
#include <immintrin.h>

#include "extract/kernel_ink_math.h"
#include "extract/kernel_moves_ssse3.h"
#include "extract/kernel_rules.h"

namespace {

struct Lanes32 {
    __m256i a, b;  // pixels 0..15 and 16..31
};

// Written out register by register, as in the SSSE3 kernel, to keep them in registers.
#define EACH2(op) {op(x.a, y.a), op(x.b, y.b)}
#define EACH1(op, n) {op(x.a, n), op(x.b, n)}

// The registers of CyanWithoutPlanes (kernel_rules.h): 32 pixels.
struct Bytes32 {
    using R = __m256i;
    static constexpr int kBytes = 32;
    static R Load(const uint8_t* at) { return _mm256_load_si256(reinterpret_cast<const R*>(at)); }
    static R LoadU(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const R*>(at)); }
    static void StoreU(uint8_t* at, R x) { _mm256_storeu_si256(reinterpret_cast<R*>(at), x); }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R Or3(R a, R b, R c) { return _mm256_or_si256(_mm256_or_si256(a, b), c); }
    static R MulHi(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R ShiftRight8(R a) { return _mm256_srli_epi16(a, 8); }
    static R ShiftLeft8(R a) { return _mm256_slli_epi16(a, 8); }
    // A byte blend: the mask's bytes are all ones or all zeros.
    static R Select(R mask, R a, R b) { return _mm256_blendv_epi8(b, a, mask); }
};

template <>
struct VectorOps<Lanes32> {
    using V = Lanes32;
    static constexpr int kGroups = 2;
    static V Load(const uint16_t* lanes) {
        const __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
        return {value, value};
    }
    static V Add(V x, V y) { return EACH2(_mm256_add_epi16); }
    static V Sub(V x, V y) { return EACH2(_mm256_sub_epi16); }
    static V MulLo(V x, V y) { return EACH2(_mm256_mullo_epi16); }
    static V MulHi(V x, V y) { return EACH2(_mm256_mulhi_epu16); }
    static V Min(V x, V y) { return EACH2(_mm256_min_epi16); }
    static V GreaterThan(V x, V y) { return EACH2(_mm256_cmpgt_epi16); }
    template <int n>
    static V ShiftRight(V x) { return EACH1(_mm256_srli_epi16, n); }
    template <int n>
    static V ShiftLeft(V x) { return EACH1(_mm256_slli_epi16, n); }
    using CyanRegisters = Bytes32;  // cyan without planes (kernel_rules.h)
    static V Widen(const __m128i bytes[2]) { return {_mm256_cvtepu8_epi16(bytes[0]), _mm256_cvtepu8_epi16(bytes[1])}; }
    static void Narrow(V x, __m128i bytes[2]) {
        bytes[0] = _mm_packus_epi16(_mm256_castsi256_si128(x.a), _mm256_extracti128_si256(x.a, 1));
        bytes[1] = _mm_packus_epi16(_mm256_castsi256_si128(x.b), _mm256_extracti128_si256(x.b, 1));
    }
};

#undef EACH1
#undef EACH2

}  // namespace

void ExtractPixelsAvx2(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<Lanes32>(mode, pixels, count);
}
