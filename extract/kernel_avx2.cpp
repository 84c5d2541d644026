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

// Register `part` of the three of a cyan step (32 pixels, 96 bytes): 0xFF
// on its reds; and 0xFF on its blues with cyan's least green on its greens.
struct CyanStepMasks {
    alignas(32) uint8_t reds[3][32];
    alignas(32) uint8_t fill[3][32];
};

constexpr CyanStepMasks MakeCyanStepMasks() {
    CyanStepMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 32; ++i) {
            const int channel = (32 * part + i) % 3;
            masks.reds[part][i] = channel == 2 ? 0xFF : 0;
            masks.fill[part][i] = channel == 0 ? 0xFF : channel == 1 ? kCyanGreenBase : 0;
        }
    }
    return masks;
}

inline constexpr CyanStepMasks kCyanStepMasks = MakeCyanStepMasks();

inline __m256i Load32(const uint8_t* bytes) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes)); }

// Cyan on 32 pixels without planes or shuffles, as the AVX-512BW kernel's
// step: a load one byte on puts each red under its green, the product of
// every byte of it, the base and the blues' 255 ORed in, the reds kept by a
// byte blend. Reads the byte after the 32 pixels, so the caller takes it
// only where one follows.
inline void CyanStepLanes(uint8_t* bytes) {
    const __m256i times = _mm256_load_si256(reinterpret_cast<const __m256i*>(Constant<kTimes63Over255>::lanes));
    const __m256i lowBytes = _mm256_set1_epi16(0xFF);
    for (int part = 0; part < 3; ++part) {
        uint8_t* at = bytes + 32 * part;
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i ofEven = _mm256_mulhi_epu16(_mm256_and_si256(next, lowBytes), times);
        const __m256i ofOdd = _mm256_slli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(next, 8), times), 8);
        const __m256i made = _mm256_or_si256(_mm256_or_si256(ofEven, ofOdd), Load32(kCyanStepMasks.fill[part]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(made, in, Load32(kCyanStepMasks.reds[part])));
    }
}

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
    static constexpr size_t kCyanStepPixels = 32;
    static void CyanStep(uint8_t* bytes) { CyanStepLanes(bytes); }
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
