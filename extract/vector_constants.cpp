// The lanes of every constant the vector kernels' ink arithmetic reads
// (kernel_ink_math.h), defined here, apart from the kernels, so that they
// reach each kernel as memory at a fixed address rather than as values the
// compiler would rebuild in registers. A constant the kernels use and this
// list lacks fails the link.
#include "extract/kernel_ink_math.h"

template <uint16_t c>
alignas(64) const uint16_t Constant<c>::lanes[32] = {c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c,
                                                    c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};

template struct Constant<1>;
template struct Constant<176>;
template struct Constant<255>;
template struct Constant<kTimes63Over255>;
template struct Constant<kTimes79Over255>;
template struct Constant<kTimes176Over255>;
template struct Constant<kCyanGreenBase>;
template struct Constant<kGreenReciprocal[0]>;
template struct Constant<kGreenReciprocal[1]>;
template struct Constant<kGreenReciprocal[2]>;
template struct Constant<kBlueReciprocal[0]>;
template struct Constant<kBlueReciprocal[1]>;
template struct Constant<kBlueReciprocal[2]>;
template struct Constant<kBlueReciprocal[3]>;
