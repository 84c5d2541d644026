// The six rules in the collapsed form the vector kernels use, over groups
// of 16 pixels. The ink modes need only their own ink, and printing one ink
// on white simplifies to
//   Cyan:    (r, r + (192 * (255 - r)) / 255, 255) = (r, 192 + (63 * r) / 255, 255)
//   Magenta: (255, min(k, 255), (176 * m) / 255 + 255 - m),
//            k = (255 * g) / t, t = (63 * r) / 255 + 192, m = 255 - min(k, 255)
//   Yellow:  (255, 255, min(255, (255 * b) / (j + 176))), j = (79 * k) / 255
// (Yellow: the model's (65025 * b) / (255 * (j + 176)) has the same floor.)
// The exhaustive tests hold these to the scalar reference on every colour.
//
// A kernel's source file includes, with its own instruction set enabled, the
// byte moves it uses (kernel_moves_ssse3.h or kernel_moves_sse2.h), its
// VectorOps over kernel_ink_math.h, then this file. Everything is in an
// unnamed namespace so that code built for one instruction set never stands
// in for another's at link time.
#ifndef QUARVELTON_KERNEL_RULES_H
#define QUARVELTON_KERNEL_RULES_H

#if !defined(QUARVELTON_KERNEL_MOVES)
#error "include the byte moves (kernel_moves_ssse3.h or kernel_moves_sse2.h) before the rules"
#endif
#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"
#include "extract/extract_pixels.h"
#include "extract/kernel_ink_math.h"

namespace {

// kGroups groups of 16 pixels (48 bytes each) at a time: working on more than
// one at once gives the CPU independent work while a division's chain of
// multiplications runs.
template <typename V, ExtractMode mode>
inline void InkGroups(uint8_t* bytes) {
    using O = VectorOps<V>;
    using Ink = InkMath<V>;
    constexpr int kGroups = O::kGroups;
    __m128i in[kGroups][3], red[kGroups], green[kGroups], blue[kGroups], out[kGroups][3];
    for (int group = 0; group < kGroups; ++group) {
        for (int part = 0; part < 3; ++part) {
            in[group][part] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 48 * group + 16 * part));
        }
        green[group] = blue[group] = _mm_setzero_si128();
        red[group] = Gather<2>(in[group]);
        if constexpr (mode != Cyan) green[group] = Gather<1>(in[group]);
        if constexpr (mode == Yellow) blue[group] = Gather<0>(in[group]);
    }
    if constexpr (mode == Cyan) {
        O::Narrow(Ink::CyanGreen(O::Widen(red)), green);
    } else if constexpr (mode == Magenta) {
        V newGreen, newBlue;
        Ink::Magenta(O::Widen(red), O::Widen(green), &newGreen, &newBlue);
        O::Narrow(newGreen, green);
        O::Narrow(newBlue, blue);
    } else {
        O::Narrow(Ink::YellowBlue(O::Widen(red), O::Widen(green), O::Widen(blue)), blue);
    }
    for (int group = 0; group < kGroups; ++group) {
        Join<mode == Cyan, mode == Yellow, mode != Cyan>(blue[group], green[group], red[group], out[group]);
        for (int part = 0; part < 3; ++part) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 48 * group + 16 * part), out[group][part]);
        }
    }
}

// 0xFF on the blues of register `part` of a group, and cyan's least green,
// kCyanGreenBase, on its greens.
constexpr ByteMask CyanFill(int part) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) {
        const int channel = (16 * part + i) % 3;
        mask.byte[i] = channel == 0 ? 0xFF : channel == 1 ? kCyanGreenBase : 0;
    }
    return mask;
}

struct CyanFills {
    static constexpr ByteMask part[3] = {CyanFill(0), CyanFill(1), CyanFill(2)};
};

// Cyan on 16 pixels without planes, where moving bytes costs more than
// arithmetic (kCyanInPlace, from the byte moves). Cyan changes only the
// green, to kCyanGreenBase + (63 * r) / 255 of the pixel's red, which is the
// byte after it: a load one byte on puts each red under its green, and the
// product is taken of every byte of it, the odd bytes and the even apart in
// 16-bit lanes. It is at most 63, so the base is ORed in with the blues'
// 255, as one constant. Reads the byte after the 16 pixels, so the caller
// takes it only where one follows.
inline void CyanInPlace(uint8_t* bytes) {
    const __m128i times = _mm_load_si128(reinterpret_cast<const __m128i*>(Constant<kTimes63Over255>::lanes));
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    for (int part = 0; part < 3; ++part) {
        uint8_t* at = bytes + 16 * part;
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i ofEven = _mm_mulhi_epu16(_mm_and_si128(next, lowBytes), times);
        const __m128i ofOdd = _mm_slli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(next, 8), times), 8);
        const __m128i made = _mm_or_si128(_mm_or_si128(ofEven, ofOdd), Mask(CyanFills::part[part]));
        const __m128i reds = Mask(ChannelFills<2>::part[part]);
        const __m128i out = _mm_or_si128(_mm_and_si128(reds, in), _mm_andnot_si128(reds, made));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
    }
}

// Whether VectorOps<V> has a cyan step of its own (CyanStep on
// kCyanStepPixels pixels, reading the byte after them).
template <typename O>
constexpr auto HasCyanStep(int) -> decltype(O::kCyanStepPixels, bool()) {
    return true;
}
template <typename O>
constexpr bool HasCyanStep(long) {
    return false;
}

template <typename V, ExtractMode mode>
inline void RunGroups(uint8_t* pixels, size_t count) {
    size_t done = 0;
    if constexpr (mode == Red || mode == Green || mode == Blue) {
        for (; done + 16 <= count; done += 16) LightGroup<mode>(pixels + 3 * done);
    } else {
        constexpr size_t kStep = 16 * VectorOps<V>::kGroups;
        if constexpr (mode == Cyan && HasCyanStep<VectorOps<V>>(0)) {
            // The step reads the byte after its pixels: taken while a pixel follows them.
            constexpr size_t kCyanStep = VectorOps<V>::kCyanStepPixels;
            for (; done + kCyanStep < count; done += kCyanStep) VectorOps<V>::CyanStep(pixels + 3 * done);
        }
        if constexpr (mode == Cyan && kCyanInPlace) {
            // Reads the byte after its pixels: taken while a pixel follows them.
            for (; done + 16 < count; done += 16) CyanInPlace(pixels + 3 * done);
        }
        for (; done + kStep <= count; done += kStep) InkGroups<V, mode>(pixels + 3 * done);
    }
    // The last pixels, fewer than 16: the reference rules, so that no byte
    // past the row is read or written.
    ExtractPixelsScalar(mode, pixels + 3 * done, count - done);
}

template <typename V>
inline void RunVectorKernel(ExtractMode mode, uint8_t* pixels, size_t count) {
    switch (mode) {
        case Red: RunGroups<V, Red>(pixels, count); break;
        case Green: RunGroups<V, Green>(pixels, count); break;
        case Blue: RunGroups<V, Blue>(pixels, count); break;
        case Cyan: RunGroups<V, Cyan>(pixels, count); break;
        case Magenta: RunGroups<V, Magenta>(pixels, count); break;
        case Yellow: RunGroups<V, Yellow>(pixels, count); break;
    }
}


}  // namespace

#endif
