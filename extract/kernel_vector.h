// The six rules on groups of 16 pixels, for the vector kernels. Each kernel's
// source file includes this header with its own instruction set enabled and
// supplies `VectorOps` for its vector of unsigned 16-bit lanes. Everything is
// in an unnamed namespace so that code built for one instruction set never
// stands in for another's at link time.
//
// The ink modes use the rules in their collapsed form: each needs only its own
// ink, and printing one ink on white simplifies to
//   Cyan:    (r, r + (192 * (255 - r)) / 255, 255)
//   Magenta: (255, min(k, 255), (176 * m) / 255 + 255 - m),
//            k = (255 * g) / t, t = (63 * r) / 255 + 192, m = 255 - min(k, 255)
//   Yellow:  (255, 255, min(255, (255 * b) / (j + 176))), j = (79 * k) / 255
// (Yellow: the model's (65025 * b) / (255 * (j + 176)) has the same floor.)
// Every numerator is at most 65025 and every divisor at most 280, so it all
// fits unsigned 16-bit lanes. The exhaustive tests hold these to the scalar
// reference on every colour.
#ifndef QUARVELTON_KERNEL_VECTOR_H
#define QUARVELTON_KERNEL_VECTOR_H

#include <stddef.h>
#include <emmintrin.h>
#include <stdint.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include "extract/extract_mode.h"
#include "extract/extract_pixels.h"

namespace {

// ---- Byte shuffles over 48 bytes = 16 pixels (blue, green, red each) ----

struct alignas(16) ByteMask {
    uint8_t byte[16];
};

inline __m128i Mask(const ByteMask& mask) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.byte)); }

// The channel (0 blue, 1 green, 2 red) a light mode keeps.
constexpr int KeptChannel(ExtractMode mode) { return mode == Red ? 2 : mode == Green ? 1 : 0; }

// The channel a light mode copies into output channel `channel`; -1 for 255.
constexpr int LightSource(ExtractMode mode, int channel) {
    return channel == KeptChannel(mode) ? -1 : KeptChannel(mode);
}

// The byte of a group that a light mode copies into byte `at`, always one of
// the same pixel; -1 where the byte becomes 255.
constexpr int LightSourceByte(ExtractMode mode, int at) {
    const int source = LightSource(mode, at % 3);
    return source < 0 ? -1 : at - at % 3 + source;
}

#if defined(__SSSE3__)
// With SSSE3, pshufb moves any byte of a register to any other.

constexpr uint8_t kNone = 0x80;  // pshufb: this byte becomes 0

// Plane `channel` (0 blue, 1 green, 2 red) gathered from register `part` of three.
constexpr ByteMask GatherMask(int channel, int part) {
    ByteMask mask{};
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int at = 3 * pixel + channel;
        mask.byte[pixel] = at / 16 == part ? static_cast<uint8_t>(at % 16) : kNone;
    }
    return mask;
}

// Output register `part` of three, taking `channel` from its plane.
constexpr ByteMask ScatterMask(int channel, int part) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) {
        const int at = 16 * part + i;
        mask.byte[i] = at % 3 == channel ? static_cast<uint8_t>(at / 3) : kNone;
    }
    return mask;
}

// 0xFF on the bytes of `channel` in output register `part`.
constexpr ByteMask ChannelFill(int channel, int part) {
    ByteMask mask{};
    for (int i = 0; i < 16; ++i) mask.byte[i] = (16 * part + i) % 3 == channel ? 0xFF : 0;
    return mask;
}

template <int channel>
struct PlaneMasks {
    static constexpr ByteMask gather[3] = {GatherMask(channel, 0), GatherMask(channel, 1), GatherMask(channel, 2)};
    static constexpr ByteMask scatter[3] = {ScatterMask(channel, 0), ScatterMask(channel, 1), ScatterMask(channel, 2)};
    static constexpr ByteMask fill[3] = {ChannelFill(channel, 0), ChannelFill(channel, 1), ChannelFill(channel, 2)};
};

template <int channel>
inline __m128i Gather(const __m128i in[3]) {
    using M = PlaneMasks<channel>;
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], Mask(M::gather[0])),
                                     _mm_shuffle_epi8(in[1], Mask(M::gather[1]))),
                        _mm_shuffle_epi8(in[2], Mask(M::gather[2])));
}

// Adds a plane into the three output registers; a plane that is all 255
// (`full`) is just a fill.
template <int channel, bool full>
inline void Scatter(__m128i plane, __m128i out[3]) {
    using M = PlaneMasks<channel>;
    for (int part = 0; part < 3; ++part) {
        const __m128i bytes = full ? Mask(M::fill[part]) : _mm_shuffle_epi8(plane, Mask(M::scatter[part]));
        out[part] = _mm_or_si128(out[part], bytes);
    }
}

// The three planes back into the group's 48 bytes; a plane marked full is all 255.
template <bool blueFull, bool greenFull, bool redFull>
inline void Join(__m128i blue, __m128i green, __m128i red, __m128i out[3]) {
    out[0] = out[1] = out[2] = _mm_setzero_si128();
    Scatter<0, blueFull>(blue, out);
    Scatter<1, greenFull>(green, out);
    Scatter<2, redFull>(red, out);
}

// ---- Light modes: every output byte is one byte of the same pixel, or 255 ----

// Output register `part` is built from two byte windows of the group:
// `low` = bytes 16 * part - 2 .. + 13 and `high` = bytes 16 * part + 2 .. + 17.
// Each source byte lies in the same pixel, so in one of the two windows.
struct LightMasks {
    ByteMask low[3], high[3], fill[3];
};

constexpr LightMasks MakeLightMasks(ExtractMode mode) {
    LightMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 16; ++i) {
            const int at = 16 * part + i;
            const int from = LightSourceByte(mode, at);
            masks.low[part].byte[i] = masks.high[part].byte[i] = kNone;
            if (from < 0) {
                masks.fill[part].byte[i] = 0xFF;
                continue;
            }
            const int inLow = from - (16 * part - 2);
            if (inLow >= 0 && inLow < 16) {
                masks.low[part].byte[i] = static_cast<uint8_t>(inLow);
            } else {
                masks.high[part].byte[i] = static_cast<uint8_t>(from - (16 * part + 2));
            }
        }
    }
    return masks;
}

template <ExtractMode mode>
struct LightMaskTable {
    static constexpr LightMasks masks = MakeLightMasks(mode);
};

template <ExtractMode mode>
inline void LightGroup(uint8_t* bytes) {
    const LightMasks& m = LightMaskTable<mode>::masks;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    const __m128i low[3] = {_mm_alignr_epi8(a, zero, 14), _mm_alignr_epi8(b, a, 14), _mm_alignr_epi8(c, b, 14)};
    const __m128i high[3] = {_mm_alignr_epi8(b, a, 2), _mm_alignr_epi8(c, b, 2), _mm_alignr_epi8(zero, c, 2)};
    for (int part = 0; part < 3; ++part) {
        const __m128i out = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(low[part], Mask(m.low[part])), _mm_shuffle_epi8(high[part], Mask(m.high[part]))),
            Mask(m.fill[part]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * part), out);
    }
}

#else
// SSE2 alone has no byte shuffle: pixels are moved between their 3-byte form
// and 32-bit slots (blue, green, red, 0) with masks and whole-register shifts,
// and planes are taken from the slots with 32-bit shifts and packs.

// 0xFF on the bytes [from, from + 3) of each of the four pixels, `stride` apart.
constexpr ByteMask PixelBytes(int pixel, int stride) {
    ByteMask mask{};
    for (int i = 0; i < 3; ++i) mask.byte[stride * pixel + i] = 0xFF;
    return mask;
}

struct SlotMasks {
    static constexpr ByteMask packed[4] = {PixelBytes(0, 3), PixelBytes(1, 3), PixelBytes(2, 3), PixelBytes(3, 3)};
    static constexpr ByteMask slot[4] = {PixelBytes(0, 4), PixelBytes(1, 4), PixelBytes(2, 4), PixelBytes(3, 4)};
};

// Four packed pixels (the low 12 bytes) into four 32-bit slots.
inline __m128i Spread(__m128i packed) {
    using M = SlotMasks;
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(packed, Mask(M::packed[0])),
                                     _mm_slli_si128(_mm_and_si128(packed, Mask(M::packed[1])), 1)),
                        _mm_or_si128(_mm_slli_si128(_mm_and_si128(packed, Mask(M::packed[2])), 2),
                                     _mm_slli_si128(_mm_and_si128(packed, Mask(M::packed[3])), 3)));
}

// The inverse: four slots into four packed pixels in the low 12 bytes, the rest 0.
inline __m128i Compact(__m128i slots) {
    using M = SlotMasks;
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(slots, Mask(M::slot[0])),
                                     _mm_srli_si128(_mm_and_si128(slots, Mask(M::slot[1])), 1)),
                        _mm_or_si128(_mm_srli_si128(_mm_and_si128(slots, Mask(M::slot[2])), 2),
                                     _mm_srli_si128(_mm_and_si128(slots, Mask(M::slot[3])), 3)));
}

template <int channel>
inline __m128i Gather(const __m128i in[3]) {
    const __m128i packed[4] = {in[0], _mm_or_si128(_mm_srli_si128(in[0], 12), _mm_slli_si128(in[1], 4)),
                               _mm_or_si128(_mm_srli_si128(in[1], 8), _mm_slli_si128(in[2], 8)),
                               _mm_srli_si128(in[2], 4)};
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128i lanes[4];
    for (int k = 0; k < 4; ++k) lanes[k] = _mm_and_si128(_mm_srli_epi32(Spread(packed[k]), 8 * channel), low);
    return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]));
}

template <bool blueFull, bool greenFull, bool redFull>
inline void Join(__m128i blue, __m128i green, __m128i red, __m128i out[3]) {
    const __m128i full = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
    if (blueFull) blue = full;
    if (greenFull) green = full;
    if (redFull) red = full;
    const __m128i blueGreen[2] = {_mm_unpacklo_epi8(blue, green), _mm_unpackhi_epi8(blue, green)};
    const __m128i redZero[2] = {_mm_unpacklo_epi8(red, zero), _mm_unpackhi_epi8(red, zero)};
    const __m128i packed[4] = {Compact(_mm_unpacklo_epi16(blueGreen[0], redZero[0])),
                               Compact(_mm_unpackhi_epi16(blueGreen[0], redZero[0])),
                               Compact(_mm_unpacklo_epi16(blueGreen[1], redZero[1])),
                               Compact(_mm_unpackhi_epi16(blueGreen[1], redZero[1]))};
    out[0] = _mm_or_si128(packed[0], _mm_slli_si128(packed[1], 12));
    out[1] = _mm_or_si128(_mm_srli_si128(packed[1], 4), _mm_slli_si128(packed[2], 8));
    out[2] = _mm_or_si128(_mm_srli_si128(packed[2], 8), _mm_slli_si128(packed[3], 4));
}

// Light modes: each output byte is 255 or a byte of its own pixel, 1 or 2
// bytes away. Output register `part` takes, for each distance d, the group's
// bytes shifted by d under a mask of the bytes that lie that far from their source.
struct LightShiftMasks {
    ByteMask shifted[3][4], fill[3];  // distances -2, -1, 1, 2
};

constexpr int kDistances[4] = {-2, -1, 1, 2};

constexpr LightShiftMasks MakeLightShiftMasks(ExtractMode mode) {
    LightShiftMasks masks{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 16; ++i) {
            const int at = 16 * part + i;
            const int from = LightSourceByte(mode, at);
            if (from < 0) {
                masks.fill[part].byte[i] = 0xFF;
                continue;
            }
            const int distance = from - at;
            for (int d = 0; d < 4; ++d) {
                if (kDistances[d] == distance) masks.shifted[part][d].byte[i] = 0xFF;
            }
        }
    }
    return masks;
}

template <ExtractMode mode>
struct LightShiftTable {
    static constexpr LightShiftMasks masks = MakeLightShiftMasks(mode);
};

// Bytes 16 * part + distance .. + 15 of the group (0 outside it).
template <int distance>
inline __m128i Window(const __m128i in[3], int part) {
    if constexpr (distance > 0) {
        const __m128i next = part < 2 ? _mm_slli_si128(in[part + 1], 16 - distance) : _mm_setzero_si128();
        return _mm_or_si128(_mm_srli_si128(in[part], distance), next);
    } else {
        const __m128i previous = part > 0 ? _mm_srli_si128(in[part - 1], 16 + distance) : _mm_setzero_si128();
        return _mm_or_si128(_mm_slli_si128(in[part], -distance), previous);
    }
}

template <ExtractMode mode, int d>
inline __m128i Shifted(const __m128i in[3], int part) {
    return _mm_and_si128(Window<kDistances[d]>(in, part), Mask(LightShiftTable<mode>::masks.shifted[part][d]));
}

template <ExtractMode mode>
inline void LightGroup(uint8_t* bytes) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32))};
    constexpr int kept = KeptChannel(mode);
    for (int part = 0; part < 3; ++part) {
        __m128i out = Mask(LightShiftTable<mode>::masks.fill[part]);
        // Only the distances this mode uses: from the kept channel to the other two.
        if constexpr (kept >= 2) out = _mm_or_si128(out, Shifted<mode, 3>(in, part));
        if constexpr (kept >= 1) out = _mm_or_si128(out, Shifted<mode, 2>(in, part));
        if constexpr (kept <= 1) out = _mm_or_si128(out, Shifted<mode, 1>(in, part));
        if constexpr (kept == 0) out = _mm_or_si128(out, Shifted<mode, 0>(in, part));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * part), out);
    }
}
#endif

// ---- Ink modes: arithmetic on unsigned 16-bit lanes ----

// VectorOps<V> provides, for V a vector of unsigned 16-bit lanes:
//   Set(x), Add, Sub, MulLo, MulHi (unsigned high half), ShiftRight<n>,
//   ShiftLeft<n>, Or, And, Min (signed), GreaterThan (signed, all-ones mask),
//   SignMask (all-ones where the top bit is set); and for the kGroups groups
//   of 16 pixels that one V holds, Widen (from one 16-byte plane a group)
//   and Narrow (back to them).
template <typename V>
struct VectorOps;

template <typename V>
struct InkMath {
    using O = VectorOps<V>;

    // x / 255 for x <= 65025, by shifts and adds: shorter than a multiply on
    // the chain of dependent steps each ink takes.
    static V Div255(V x) {
        return O::template ShiftRight<8>(O::Add(O::Add(x, O::template ShiftRight<8>(x)), O::Set(1)));
    }

    // floor(n / d) for n = 255 * a byte and the ink model's divisors, t in
    // 192..255 and j + 176 in 176..280, from a first guess of 2^23 / d within
    // 3%. One Newton step in 16-bit fixed point brings the guess within about
    // 0.1% and never above 2^23 / d, so n * reciprocal / 2^23 is the quotient
    // or one less; one correction step settles it. Each guess is a line in an
    // input that comes before d, so it is ready as soon as d is.
    static V Divide(V n, V d, V guess) {
        // Bits 7..22 of d * guess: 2^16 * d * guess / 2^23, near 2^16, so the
        // wrapped 16-bit value is the error 2^16 - that, as a signed number.
        const V product = O::Or(O::template ShiftRight<7>(O::MulLo(d, guess)),
                                O::template ShiftLeft<9>(O::MulHi(d, guess)));
        const V error = O::Sub(O::Set(0), product);
        // guess * error / 2^16 with error signed: the unsigned high half, less
        // guess where the error is negative.
        const V step = O::Sub(O::MulHi(guess, error), O::And(guess, O::SignMask(error)));
        const V reciprocal = O::Add(guess, step);
        const V estimate = O::template ShiftRight<7>(O::MulHi(n, reciprocal));
        const V remainder = O::Sub(n, O::MulLo(estimate, d));
        return O::Sub(estimate, O::GreaterThan(remainder, O::Sub(d, O::Set(1))));
    }

    // 255 * x: a dividend of the ink model.
    static V Times255(V x) { return O::MulLo(x, O::Set(255)); }

    // The unclamped k of the ink model: (255 * g) / t, t = (63 * r) / 255 + 192,
    // the green left after the cyan ink. The guess of 2^23 / t is 43349 - 42 * r.
    static V GreenK(V r, V g) {
        const V t = O::Add(Div255(O::Sub(O::template ShiftLeft<6>(r), r)), O::Set(192));
        const V guess = O::Sub(O::Set(43349), O::MulLo(r, O::Set(42)));
        return Divide(Times255(g), t, guess);
    }

    static V CyanGreen(V r) { return O::Add(r, Div255(O::MulLo(O::Sub(O::Set(255), r), O::Set(192)))); }

    static void Magenta(V r, V g, V* green, V* blue) {
        *green = O::Min(GreenK(r, g), O::Set(255));
        const V m = O::Sub(O::Set(255), *green);
        *blue = O::Sub(O::Add(Div255(O::MulLo(m, O::Set(176))), O::Set(255)), m);
    }

    // min(255, (255 * b) / (j + 176)), j = (79 * k) / 255. The guess of
    // 2^23 / (j + 176) is 46430 - 51 * k.
    static V YellowBlue(V r, V g, V b) {
        const V k = GreenK(r, g);
        const V k79 = O::Sub(O::Add(O::template ShiftLeft<6>(k), O::template ShiftLeft<4>(k)), k);
        const V guess = O::Sub(O::Set(46430), O::MulLo(k, O::Set(51)));
        return O::Min(Divide(Times255(b), O::Add(Div255(k79), O::Set(176)), guess), O::Set(255));
    }
};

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

template <typename V, ExtractMode mode>
inline void RunGroups(uint8_t* pixels, size_t count) {
    size_t done = 0;
    if constexpr (mode == Red || mode == Green || mode == Blue) {
        for (; done + 16 <= count; done += 16) LightGroup<mode>(pixels + 3 * done);
    } else {
        constexpr size_t kStep = 16 * VectorOps<V>::kGroups;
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
