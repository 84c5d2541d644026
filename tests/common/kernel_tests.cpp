// Every kernel against the reference, run natively and in the 32-bit build.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "extract/extract_pixels.h"
#include "plugin/filter_pass.h"
#include "tests/common/all_colours.h"
#include "tests/common/fake_host.h"
#if defined(_WIN32) && defined(__i386__)
#include "tests/common/misaligned_stack.h"
#endif

namespace {

// The kernels this CPU runs; the others are named, with what they need, so a
// run on any x86 machine says what it did not test.
std::vector<PixelKernel> KernelsHere() {
    std::vector<PixelKernel> kernels;
    for (PixelKernel kernel : kAllPixelKernels) {
        if (PixelKernelSupported(kernel)) {
            kernels.push_back(kernel);
        } else {
            printf("%s kernel skipped: CPU lacks %s\n", PixelKernelName(kernel), PixelKernelNeeds(kernel));
        }
    }
    return kernels;
}

TEST(PixelKernels, ThePassUsesTheMostCapableSupportedKernel) {
    PixelKernel best = PixelKernel::Scalar;
    for (PixelKernel kernel : {PixelKernel::Sse2, PixelKernel::Ssse3, PixelKernel::Avx2, PixelKernel::Avx512}) {
        if (PixelKernelSupported(kernel)) best = kernel;
    }
    EXPECT_EQ(PixelKernelName(BestPixelKernel()), std::string(PixelKernelName(best)));
}

TEST(PixelKernels, EveryKernelMatchesTheReferenceOnEveryColour) {
    const std::vector<PixelKernel> kernels = KernelsHere();
    for (int mode = Red; mode <= Yellow; ++mode) {
        std::vector<uint8_t> expected = AllColours();
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 1u << 24);
        for (PixelKernel kernel : kernels) {
            if (kernel == PixelKernel::Scalar) continue;
            printf("%s kernel, mode %s: all colours\n", PixelKernelName(kernel), kModes[mode].name);
            std::vector<uint8_t> image = AllColours();
            for (size_t row = 0; row < 4096; ++row) {
                ExtractPixelsWith(kernel, static_cast<ExtractMode>(mode), image.data() + row * 3 * 4096, 4096);
            }
            const size_t at = FirstDifference(image, expected);
            EXPECT_EQ(at, image.size()) << PixelKernelName(kernel) << " mode " << mode << ": first difference at pixel "
                                        << at / 3;
        }
    }
}

TEST(PixelKernels, ThePassMatchesTheReferenceOnEveryColour) {
    ResetHost(4096, 4096);
    std::vector<uint8_t> buffer(3 * 4096 + 100);
    for (int mode = Red; mode <= Yellow; ++mode) {
        Host.image = AllColours();
        ExtractRows(static_cast<ExtractMode>(mode), &Host.size, &Host.putRowCell, &Host.getRowCell, buffer.data(),
                    4096);
        std::vector<uint8_t> expected = AllColours();
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 1u << 24);
        EXPECT_EQ(FirstDifference(Host.image, expected), expected.size())
            << PixelKernelName(BestPixelKernel()) << " mode " << mode;
    }
}

TEST(PixelKernels, RowsOfAnyLengthStayWithinTheirBytes) {
    // Lengths around the 16-pixel groups, each followed by guard bytes.
    for (PixelKernel kernel : KernelsHere()) {
        for (int mode = Red; mode <= Yellow; ++mode) {
            for (size_t count = 0; count <= 50; ++count) {
                std::vector<uint8_t> bytes(3 * count + 64);
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + count);
                std::vector<uint8_t> expected = bytes;
                ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), count);
                ExtractPixelsWith(kernel, static_cast<ExtractMode>(mode), bytes.data(), count);
                EXPECT_EQ(bytes, expected) << PixelKernelName(kernel) << " mode " << mode << " count " << count;
            }
        }
    }
}

#if defined(_WIN32) && defined(__i386__)
struct KernelRun {
    PixelKernel kernel;
    ExtractMode mode;
    std::vector<uint8_t>* bytes;
};

void RunKernel(void* run) {
    const auto* r = static_cast<KernelRun*>(run);
    ExtractPixelsWith(r->kernel, r->mode, r->bytes->data(), r->bytes->size() / 3);
}

TEST(PixelKernels, KernelsRunOnAFourByteAlignedStack) {
    for (PixelKernel kernel : KernelsHere()) {
        for (int mode = Red; mode <= Yellow; ++mode) {
            std::vector<uint8_t> bytes(AllColours().begin(), AllColours().begin() + 3 * 4096);
            std::vector<uint8_t> expected = bytes;
            ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 4096);
            KernelRun run{kernel, static_cast<ExtractMode>(mode), &bytes};
            CallWithMisalignedStack(RunKernel, &run);
            EXPECT_EQ(bytes, expected) << PixelKernelName(kernel) << " mode " << mode;
        }
    }
}
#endif

}  // namespace
