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

// The constant bytes of a cyan step without planes, three registers of
// `width` bytes: 0xFF on the reds, which it keeps; 0xFF on the blues and
// cyan's least green on the greens, which it ORs in.
template <int width>
struct CyanStepMasks {
    alignas(64) uint8_t reds[3][width];
    alignas(64) uint8_t fill[3][width];
};

template <int width>
constexpr CyanStepMasks<width> MakeCyanStepMasks() {
    CyanStepMasks<width> masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < width; ++i) {
            const int channel = (width * part + i) % 3;
            masks.reds[part][i] = channel == 2 ? 0xFF : 0;
            masks.fill[part][i] = channel == 0 ? 0xFF : channel == 1 ? kCyanGreenBase : 0;
        }
    }
    return masks;
}

template <int width>
inline constexpr CyanStepMasks<width> kCyanStepMasks = MakeCyanStepMasks<width>();

// Cyan on the pixels of three registers of W::kBytes bytes, without planes
// or shuffles. Cyan changes only the green, to kCyanGreenBase +
// (63 * r) / 255 of the pixel's red, which is the byte after it: a load one
// byte on puts each red under its green, and the product is taken of every
// byte of it, the odd bytes and the even apart in 16-bit lanes. It is at
// most 63, so the base is ORed in with the blues' 255, as one constant, and
// the reds are kept. Reads the byte after the pixels, so the caller takes it
// only where one follows. W gives, on a register R of its bytes: Load
// (aligned), LoadU, StoreU, And, Or3, MulHi and ShiftRight8 and ShiftLeft8
// (on 16-bit lanes), and Select(mask, a, b), a where the mask's bits are set,
// b elsewhere.
template <typename W>
inline void CyanWithoutPlanes(uint8_t* bytes) {
    constexpr int width = W::kBytes;
    const auto bytesOf = [](const uint16_t* lanes) { return reinterpret_cast<const uint8_t*>(lanes); };
    const typename W::R times = W::Load(bytesOf(Constant<kTimes63Over255>::lanes));
    const typename W::R lowBytes = W::Load(bytesOf(Constant<255>::lanes));
    for (int part = 0; part < 3; ++part) {
        uint8_t* at = bytes + width * part;
        const typename W::R in = W::LoadU(at), next = W::LoadU(at + 1);
        const typename W::R ofEven = W::MulHi(W::And(next, lowBytes), times);
        const typename W::R ofOdd = W::ShiftLeft8(W::MulHi(W::ShiftRight8(next), times));
        const typename W::R made = W::Or3(ofEven, ofOdd, W::Load(kCyanStepMasks<width>.fill[part]));
        W::StoreU(at, W::Select(W::Load(kCyanStepMasks<width>.reds[part]), in, made));
    }
}

// The registers cyan goes without planes on: those VectorOps<V> names
// (CyanRegisters), else those of the byte moves (kernel_moves_*.h), which
// may be none (kBytes 0).
template <typename O, typename = void>
struct CyanRegistersOf {
    using type = CyanRegisters;
};
template <typename O>
struct CyanRegistersOf<O, decltype(void(O::CyanRegisters::kBytes))> {
    using type = typename O::CyanRegisters;
};

template <typename V, ExtractMode mode>
inline void RunGroups(uint8_t* pixels, size_t count) {
    size_t done = 0;
    if constexpr (mode == Red || mode == Green || mode == Blue) {
        for (; done + 16 <= count; done += 16) LightGroup<mode>(pixels + 3 * done);
    } else {
        constexpr size_t kStep = 16 * VectorOps<V>::kGroups;
        using W = typename CyanRegistersOf<VectorOps<V>>::type;
        if constexpr (mode == Cyan && W::kBytes > 0) {
            // Three registers of kBytes bytes are kBytes pixels. The step
            // reads the byte after them: taken while a pixel follows them.
            for (; done + W::kBytes < count; done += W::kBytes) CyanWithoutPlanes<W>(pixels + 3 * done);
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
