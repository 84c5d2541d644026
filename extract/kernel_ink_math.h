// The ink modes' arithmetic on vectors of unsigned 16-bit lanes, in the
// collapsed form of kernel_rules.h. Every numerator is at most 65025 and
// every divisor at most 280, so it all fits the lanes.
#ifndef QUARVELTON_KERNEL_INK_MATH_H
#define QUARVELTON_KERNEL_INK_MATH_H

#include <stdint.h>

namespace {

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


}  // namespace

#endif
