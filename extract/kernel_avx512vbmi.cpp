// The vector kernel for AVX-512 VBMI: vpermt2b moves the bytes (64 pixels a
// step in the light modes, 32 in the inks), the ink arithmetic runs on
// thirty-two 16-bit lanes, one register, two steps at a time; masked loads
// and stores take a row's last pixels. Built with -mavx512bw -mavx512vbmi;
// run only where the CPU has them and the OS saves the ZMM registers.
#include <immintrin.h>

#include "extract/kernel_avx512_lookups.h"
#include "extract/kernel_ink_math.h"
#include "extract/kernel_moves_vbmi.h"

namespace {

// One register of 32 lanes, one lane a pixel.
struct Lanes {
    __m512i v;
};

template <>
struct VectorOps<Lanes> {
    using V = Lanes;
    static V Load(const uint16_t* lanes) { return {_mm512_load_si512(lanes)}; }
    static V Add(V x, V y) { return {_mm512_add_epi16(x.v, y.v)}; }
    static V Sub(V x, V y) { return {_mm512_sub_epi16(x.v, y.v)}; }
    static V MulLo(V x, V y) { return {_mm512_mullo_epi16(x.v, y.v)}; }
    static V MulHi(V x, V y) { return {_mm512_mulhi_epu16(x.v, y.v)}; }
    static V Min(V x, V y) { return {_mm512_min_epi16(x.v, y.v)}; }
    static V GreaterThan(V x, V y) { return {_mm512_movm_epi16(_mm512_cmpgt_epi16_mask(x.v, y.v))}; }
    static constexpr bool kLooksUp = true;
    static V LookUp64(const uint16_t* table, V i) { return {LookUp64Lanes(table, i.v)}; }
    static V LookUp128(const uint16_t* table, V i) { return {LookUp128Lanes(table, i.v)}; }
    static V AddOneWhereAtLeast(V x, V a, V b) { return {AddOneWhereAtLeastLanes(x.v, a.v, b.v)}; }
    template <int n>
    static V ShiftRight(V x) { return {_mm512_srli_epi16(x.v, n)}; }
    template <int n>
    static V ShiftLeft(V x) { return {_mm512_slli_epi16(x.v, n)}; }
};

using Ink = InkMath<Lanes>;

// Steps of 32 pixels an ink round: two independent ones keep the multipliers
// busy through each division's chain of dependent steps where there are
// registers for both (x86-64 has 32); the 8 of 32-bit x86 take one.
constexpr size_t kStepsAtOnce = 2;

// An ink mode on up to 32 pixels.
template <ExtractMode mode>
inline void InkPixels32(uint8_t* bytes, size_t count) {
    const Pixels32 in = count >= 32 ? LoadPixels32(bytes) : LoadPixels32(bytes, count);
    const Lanes red{Plane<2>(in)};
    const __m512i full = _mm512_set1_epi16(255);
    if constexpr (mode == Cyan) {
        StorePixels32(bytes, count, full, Ink::CyanGreen(red).v, red.v);
    } else if constexpr (mode == Magenta) {
        Lanes green, blue;
        Ink::Magenta(red, {Plane<1>(in)}, &green, &blue);
        StorePixels32(bytes, count, blue.v, green.v, full);
    } else {
        StorePixels32(bytes, count, Ink::YellowBlue(red, {Plane<1>(in)}, {Plane<0>(in)}).v, full, full);
    }
}

template <ExtractMode mode>
inline void RunMode(uint8_t* pixels, size_t count) {
    size_t done = 0;
    if constexpr (mode == Red || mode == Green || mode == Blue) {
        for (; done + 64 <= count; done += 64) LightPixels64<mode>(pixels + 3 * done, 64);
        if (done < count) LightPixels64<mode>(pixels + 3 * done, count - done);
    } else {
        constexpr size_t kStep = 32 * kStepsAtOnce;
        for (; done + kStep <= count; done += kStep) {
            for (size_t step = 0; step < kStepsAtOnce; ++step) InkPixels32<mode>(pixels + 3 * (done + 32 * step), 32);
        }
        for (; done < count; done += 32) InkPixels32<mode>(pixels + 3 * done, count - done < 32 ? count - done : 32);
    }
}

}  // namespace

void ExtractPixelsAvx512Vbmi(ExtractMode mode, uint8_t* pixels, size_t count) {
    switch (mode) {
        case Red: RunMode<Red>(pixels, count); break;
        case Green: RunMode<Green>(pixels, count); break;
        case Blue: RunMode<Blue>(pixels, count); break;
        case Cyan: RunMode<Cyan>(pixels, count); break;
        case Magenta: RunMode<Magenta>(pixels, count); break;
        case Yellow: RunMode<Yellow>(pixels, count); break;
    }
}
