// The ink modes' arithmetic on vectors of unsigned 16-bit lanes, in the
// collapsed form of kernel_rules.h. Every numerator is at most 65025 and
// every divisor at most 280, so it all fits the lanes.
//
// Each division by 255 of a small product is one high-half multiplication
// by a fitted constant, and each division by a divisor that varies from
// pixel to pixel is a multiplication by a guess of its reciprocal (a
// polynomial in what the divisor is made of, evaluated with high-half
// multiplications), then one correction: no Newton step. The constants
// were fitted once; InkConstants tests hold each over its whole domain, on
// lanes of one value run through this very code.
#ifndef QUARVELTON_KERNEL_INK_MATH_H
#define QUARVELTON_KERNEL_INK_MATH_H

#include <stdint.h>

// A constant's lanes, 64 bytes, for VectorOps<V>::Load. The kernels read
// their constants from memory where they use them: a broadcast built in a
// register costs a move and a broadcast at every use, and 32-bit code has no
// register to keep it in. The lanes are defined in vector_constants.cpp, out
// of the kernels' sight, so that the compiler cannot fold them back into a
// broadcast and takes each as a memory operand at its fixed address, with no
// register spent on the address.
template <uint16_t c>
struct Constant {
    alignas(64) static const uint16_t lanes[32];
};

namespace {

// VectorOps<V> provides, for V a vector of unsigned 16-bit lanes:
//   Load (a constant's lanes from memory), Add, Sub, MulLo, MulHi (unsigned
//   high half), ShiftRight<n>,
//   ShiftLeft<n>, Min (signed), GreaterThan (signed, all-ones mask); and for
//   the kGroups groups of 16 pixels that one V holds, Widen (from one 16-byte
//   plane a group) and Narrow (back to them).
template <typename V>
struct VectorOps;

// (p * x) / 255 = MulHi(x, constant), for x up to the bound given.
constexpr uint16_t kTimes63Over255 = 16192;   // x <= 255: the green the cyan ink lets through, less 192
constexpr uint16_t kTimes79Over255 = 20304;   // x <= 338: the blue the magenta ink lets through, less 176
constexpr uint16_t kTimes176Over255 = 45233;  // x <= 255

// The least green the cyan ink lets through, which (63 * r) / 255 (at most
// 63) adds to: cyan's green, and the divisor t of the other inks.
constexpr uint16_t kCyanGreenBase = 192;

// 2^23 / (a + 192) for a in 0..63, never above and at most 129 below:
// c0 - MulHi(A, c1 - MulHi(A, c2)) with A = a << 10, a quadratic in a.
constexpr uint16_t kGreenReciprocal[3] = {43598, 14017, 3158};
// 2^23 / (j + 176) for j in 0..104, the same way:
// c0 - MulHi(J, c1 - MulHi(J, c2 - MulHi(J, c3))) with J = j << 9, a cubic in j.
constexpr uint16_t kBlueReciprocal[4] = {47584, 34055, 20848, 7084};

}  // namespace

// Every constant whose lanes the kernels read, each defined once, in
// vector_constants.cpp.
#define QUARVELTON_INK_CONSTANTS(X)                                                                            \
    X(1) X(176) X(255) X(kCyanGreenBase) X(kTimes63Over255) X(kTimes79Over255) X(kTimes176Over255)           \
    X(kGreenReciprocal[0]) X(kGreenReciprocal[1]) X(kGreenReciprocal[2]) X(kBlueReciprocal[0])               \
    X(kBlueReciprocal[1]) X(kBlueReciprocal[2]) X(kBlueReciprocal[3])
#define QUARVELTON_DECLARE_CONSTANT(c) extern template struct Constant<c>;
QUARVELTON_INK_CONSTANTS(QUARVELTON_DECLARE_CONSTANT)
#undef QUARVELTON_DECLARE_CONSTANT

namespace {

// The reciprocals as tables, for vectors that look 64 lanes up at once
// (AVX-512BW's vpermt2w): floor(2^23 / d), exact and so never above, which
// the same correction after the multiplication settles. A table lookup
// costs one instruction where the polynomials cost two or three dependent
// multiplications.
struct ReciprocalTables {
    alignas(64) uint16_t green[64];  // a = 0..63: d = a + 192
    alignas(64) uint16_t blue[128];  // j = 0..104: d = j + 176; the rest repeats j = 104's
};

constexpr ReciprocalTables MakeReciprocalTables() {
    ReciprocalTables tables{};
    for (int a = 0; a < 64; ++a) tables.green[a] = static_cast<uint16_t>((1u << 23) / (a + 192));
    for (int j = 0; j < 128; ++j) tables.blue[j] = static_cast<uint16_t>((1u << 23) / ((j < 104 ? j : 104) + 176));
    return tables;
}

inline constexpr ReciprocalTables kReciprocalTables = MakeReciprocalTables();

// Whether VectorOps<V> looks reciprocals up in tables (it says so with
// kLooksUp and gives LookUp64, LookUp128 and AddOneWhereAtLeast).
template <typename O>
constexpr auto LooksUp(int) -> decltype(O::kLooksUp, bool()) {
    return O::kLooksUp;
}
template <typename O>
constexpr bool LooksUp(long) {
    return false;
}

template <typename V>
struct InkMath {
    using O = VectorOps<V>;

    template <uint16_t c>
    static V K() { return O::Load(Constant<c>::lanes); }

    // (p * x) / 255, by the constant of p.
    template <uint16_t constant>
    static V Times255th(V x) { return O::MulHi(x, K<constant>()); }

    // 255 * x, a dividend of the ink model.
    static V Times255(V x) { return O::Sub(O::template ShiftLeft<8>(x), x); }

    // floor(n / d) for n = 255 * a byte, from a reciprocal of d scaled by
    // 2^23 that is never above it and close enough that n * reciprocal / 2^23
    // is the quotient or one less; the remainder says which.
    static V Divide(V n, V d, V reciprocal) {
        const V estimate = O::template ShiftRight<7>(O::MulHi(n, reciprocal));
        const V remainder = O::Sub(n, O::MulLo(estimate, d));
        // One more where the remainder is d or above: a masked add where
        // there are masks, else the all-ones of a comparison taken away.
        if constexpr (LooksUp<O>(0)) return O::AddOneWhereAtLeast(estimate, remainder, d);
        return O::Sub(estimate, O::GreaterThan(remainder, O::Sub(d, K<1>())));
    }

    // The reciprocal of t = a + 192 (see kGreenReciprocal).
    static V GreenReciprocal(V a) {
        if constexpr (LooksUp<O>(0)) return O::LookUp64(kReciprocalTables.green, a);
        const V x = O::template ShiftLeft<10>(a);
        const V inner = O::Sub(K<kGreenReciprocal[1]>(), O::MulHi(x, K<kGreenReciprocal[2]>()));
        return O::Sub(K<kGreenReciprocal[0]>(), O::MulHi(x, inner));
    }

    // The reciprocal of u / 255 = j + 176 (see kBlueReciprocal).
    static V BlueReciprocal(V j) {
        if constexpr (LooksUp<O>(0)) return O::LookUp128(kReciprocalTables.blue, j);
        const V x = O::template ShiftLeft<9>(j);
        const V cubic = O::Sub(K<kBlueReciprocal[2]>(), O::MulHi(x, K<kBlueReciprocal[3]>()));
        const V quadratic = O::Sub(K<kBlueReciprocal[1]>(), O::MulHi(x, cubic));
        return O::Sub(K<kBlueReciprocal[0]>(), O::MulHi(x, quadratic));
    }

    // The unclamped k of the ink model: (255 * g) / t, t = (63 * r) / 255 + 192,
    // the green left after the cyan ink.
    static V GreenK(V r, V g) {
        const V a = Times255th<kTimes63Over255>(r);
        return Divide(Times255(g), O::Add(a, K<kCyanGreenBase>()), GreenReciprocal(a));
    }

    // r + (192 * (255 - r)) / 255, which is (63 * r + 192 * 255) / 255, so
    // 192 + (63 * r) / 255: the t of GreenK.
    static V CyanGreen(V r) { return O::Add(Times255th<kTimes63Over255>(r), K<kCyanGreenBase>()); }

    static void Magenta(V r, V g, V* green, V* blue) {
        *green = O::Min(GreenK(r, g), K<255>());
        const V m = O::Sub(K<255>(), *green);
        *blue = O::Sub(O::Add(Times255th<kTimes176Over255>(m), K<255>()), m);
    }

    // min(255, (255 * b) / (j + 176)), j = (79 * k) / 255.
    static V YellowBlue(V r, V g, V b) {
        const V j = Times255th<kTimes79Over255>(GreenK(r, g));
        return O::Min(Divide(Times255(b), O::Add(j, K<176>()), BlueReciprocal(j)), K<255>());
    }
};

}  // namespace

#endif
