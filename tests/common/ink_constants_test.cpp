// The fitted constants of the vector kernels' ink arithmetic, each over its
// whole domain, run through the kernels' own code (kernel_ink_math.h) on
// lanes of one value with the 16-bit semantics of the vector instructions.
// The every-colour kernel tests then hold the whole of each kernel.
#include <gtest/gtest.h>

#include <stdint.h>

#include "extract/kernel_ink_math.h"

namespace {

// One unsigned 16-bit lane, as the vector kernels' lanes behave.
struct Lane {
    uint16_t v;
};

template <>
struct VectorOps<Lane> {
    using V = Lane;
    static V Load(const uint16_t* lanes) { return {lanes[0]}; }
    static V Add(V a, V b) { return {static_cast<uint16_t>(a.v + b.v)}; }
    static V Sub(V a, V b) { return {static_cast<uint16_t>(a.v - b.v)}; }
    static V MulLo(V a, V b) { return {static_cast<uint16_t>(uint32_t{a.v} * b.v)}; }
    static V MulHi(V a, V b) { return {static_cast<uint16_t>((uint32_t{a.v} * b.v) >> 16)}; }
    static V Min(V a, V b) { return static_cast<int16_t>(a.v) < static_cast<int16_t>(b.v) ? a : b; }
    static V GreaterThan(V a, V b) {
        return {static_cast<uint16_t>(static_cast<int16_t>(a.v) > static_cast<int16_t>(b.v) ? 0xFFFF : 0)};
    }
    template <int n>
    static V ShiftRight(V a) { return {static_cast<uint16_t>(a.v >> n)}; }
    template <int n>
    static V ShiftLeft(V a) { return {static_cast<uint16_t>(a.v << n)}; }
};

using Ink = InkMath<Lane>;

TEST(InkConstants, EachDivisionBy255IsOneHighMultiplication) {
    const struct {
        Lane (*times)(Lane);
        int factor, most;
    } cases[] = {{Ink::Times255th<kTimes63Over255>, 63, 255},
                 {Ink::Times255th<kTimes79Over255>, 79, 338},
                 {Ink::Times255th<kTimes176Over255>, 176, 255}};
    for (const auto& c : cases) {
        for (int x = 0; x <= c.most; ++x) {
            ASSERT_EQ(c.times({static_cast<uint16_t>(x)}).v, c.factor * x / 255) << c.factor << " x " << x;
        }
    }
}

// Every divisor with every dividend the ink model gives it (255 times a
// byte): the reciprocal's guess and one correction make the exact quotient.
TEST(InkConstants, EachReciprocalGivesTheQuotientAfterOneCorrection) {
    for (int a = 0; a <= 63; ++a) {
        const Lane reciprocal = Ink::GreenReciprocal({static_cast<uint16_t>(a)});
        EXPECT_LE(reciprocal.v, (1 << 23) / (a + 192)) << "never above: a = " << a;
        for (int g = 0; g <= 255; ++g) {
            const Lane n{static_cast<uint16_t>(255 * g)}, t{static_cast<uint16_t>(a + 192)};
            ASSERT_EQ(Ink::Divide(n, t, reciprocal).v, 255 * g / (a + 192)) << "a " << a << ", g " << g;
        }
    }
    for (int j = 0; j <= 104; ++j) {  // (79 * k) / 255 for k up to 338
        const Lane reciprocal = Ink::BlueReciprocal({static_cast<uint16_t>(j)});
        EXPECT_LE(reciprocal.v, (1 << 23) / (j + 176)) << "never above: j = " << j;
        for (int b = 0; b <= 255; ++b) {
            const Lane n{static_cast<uint16_t>(255 * b)}, u{static_cast<uint16_t>(j + 176)};
            ASSERT_EQ(Ink::Divide(n, u, reciprocal).v, 255 * b / (j + 176)) << "j " << j << ", b " << b;
        }
    }
}

}  // namespace
