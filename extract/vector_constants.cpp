// The lanes of every constant the vector kernels' ink arithmetic reads
// (QUARVELTON_INK_CONSTANTS in kernel_ink_math.h), defined here, apart from
// the kernels, so that they reach each kernel as memory at a fixed address
// rather than as values the compiler would rebuild in registers. A constant
// the kernels use and the list lacks fails the link.
#include "extract/kernel_ink_math.h"

template <uint16_t c>
alignas(64) const uint16_t Constant<c>::lanes[32] = {c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c,
                                                    c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};

#define QUARVELTON_DEFINE_CONSTANT(c) template struct Constant<c>;
QUARVELTON_INK_CONSTANTS(QUARVELTON_DEFINE_CONSTANT)
