// The AVX-512 kernels built against SIMDe's portable intrinsics, held to the
// reference like every kernel: no CPU feature needed, so a fault in them
// fails here on any machine, where qemu (which has no AVX-512) and a CPU
// without it would skip them.
#include <gtest/gtest.h>

#include "tests/common/kernel_checks.h"

void ExtractPixelsAvx512ThroughSimde(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx512VbmiThroughSimde(ExtractMode mode, uint8_t* pixels, size_t count);

namespace {

const struct {
    const char* name;
    KernelEntry run;
} kKernels[] = {{"avx512bw", ExtractPixelsAvx512ThroughSimde}, {"avx512vbmi", ExtractPixelsAvx512VbmiThroughSimde}};

TEST(KernelsThroughSimde, MatchTheReferenceOnEveryColour) {
    for (const auto& kernel : kKernels) EXPECT_EQ(DifferenceOnEveryColour(kernel.run), "") << kernel.name;
}

TEST(KernelsThroughSimde, RowsOfAnyLengthStayWithinTheirBytes) {
    for (const auto& kernel : kKernels) EXPECT_EQ(DifferenceOnRowsOfAnyLength(kernel.run), "") << kernel.name;
}

}  // namespace
