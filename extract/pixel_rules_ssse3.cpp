// The vector kernel for SSSE3: byte shuffles for the 3-byte pixels, SSE2
// arithmetic on two registers of eight 16-bit lanes for 16 pixels.
// Built with -mssse3; run only where the CPU has it.
#include "extract/pixel_kernels.h"
#include "extract/vector_rules.h"

namespace {

struct Lanes16 {
    __m128i lo, hi;  // pixels 0..7 and 8..15
};

template <>
struct VectorOps<Lanes16> {
    using V = Lanes16;
    static constexpr int kGroups = 1;
    template <typename F>
    static V Each(V a, V b, F f) { return {f(a.lo, b.lo), f(a.hi, b.hi)}; }

    static V Set(uint16_t x) { return {_mm_set1_epi16(static_cast<short>(x)), _mm_set1_epi16(static_cast<short>(x))}; }
    static V Add(V a, V b) { return Each(a, b, _mm_add_epi16); }
    static V Sub(V a, V b) { return Each(a, b, _mm_sub_epi16); }
    static V MulLo(V a, V b) { return Each(a, b, _mm_mullo_epi16); }
    static V MulHi(V a, V b) { return Each(a, b, _mm_mulhi_epu16); }
    static V Or(V a, V b) { return Each(a, b, _mm_or_si128); }
    static V And(V a, V b) { return Each(a, b, _mm_and_si128); }
    static V Min(V a, V b) { return Each(a, b, _mm_min_epi16); }
    static V GreaterThan(V a, V b) { return Each(a, b, _mm_cmpgt_epi16); }
    static V SignMask(V a) { return {_mm_srai_epi16(a.lo, 15), _mm_srai_epi16(a.hi, 15)}; }
    template <int n>
    static V ShiftRight(V a) { return {_mm_srli_epi16(a.lo, n), _mm_srli_epi16(a.hi, n)}; }
    template <int n>
    static V ShiftLeft(V a) { return {_mm_slli_epi16(a.lo, n), _mm_slli_epi16(a.hi, n)}; }
    static V Widen(const __m128i bytes[1]) {
        const __m128i zero = _mm_setzero_si128();
        return {_mm_unpacklo_epi8(bytes[0], zero), _mm_unpackhi_epi8(bytes[0], zero)};
    }
    static void Narrow(V a, __m128i bytes[1]) { bytes[0] = _mm_packus_epi16(a.lo, a.hi); }
};

}  // namespace

void ExtractPixelsSsse3(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<Lanes16>(mode, pixels, count);
}
