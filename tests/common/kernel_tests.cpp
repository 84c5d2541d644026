// The kernel table and the choice among its kernels, and every kernel against
// the reference; run natively (also under emulated older CPUs) and in the
// 32-bit build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/cpu_features.h"
#include "extract/extract_pixels.h"
#include "extract/pixel_kernels.h"
#include "plugin/filter_pass.h"
#include "tests/common/all_colours.h"
#include "tests/common/fake_host.h"
#include "tests/common/kernel_checks.h"
#if defined(_WIN32) && defined(__i386__)
#include "tests/common/misaligned_stack.h"
#endif

namespace {

using namespace cpuid_bits;

// CPUs and operating systems, as their raw CPUID leaves and XCR0 give them,
// with the features and the kernel that must follow.
struct CpuCase {
    const char* what;
    CpuidLeaves leaves;
    CpuFeatures features;
    const char* kernel;
};

constexpr uint32_t kSse2 = kLeaf1EdxSse2;
// OSXSAVE belongs to this set because XCR0 counts only when that bit is set; the cases that lack
// it or AVX spell out their bits instead.
constexpr uint32_t kSsse3Avx = kLeaf1EcxSsse3 | kLeaf1EcxOsxsave | kLeaf1EcxAvx;
constexpr uint32_t kAvx512 = kLeaf7EbxAvx2 | kLeaf7EbxAvx512f | kLeaf7EbxAvx512bw;

// The leaves are the highest leaf, leaf 1 ECX and EDX, leaf 7 EBX and ECX, then XCR0; the features
// stand in the order SameFeatures compares them. An XCR0 of 0x3 lacks the YMM state, 0x7 has it,
// 0x27 adds the opmask and 0xE7 the upper ZMM state as well. With the same AVX-512BW leaves, 0x27
// therefore still ends at "avx2" and 0xE7 reaches "avx512bw".
const CpuCase kCpuCases[] = {
    {"no CPUID (a 486)", {}, {}, "scalar"},
    {"SSE2 only (Pentium 4)", {1, 0, kSse2, 0, 0, 0}, {true, false, false, false, false}, "sse2"},
    {"SSSE3 without AVX, AVX2 bits in a leaf 7 it has",
     {7, kLeaf1EcxSsse3, kSse2, kLeaf7EbxAvx2, 0, 0}, {true, true, false, false, false}, "ssse3"},
    {"AVX2, leaf 7 beyond the highest leaf", {6, kSsse3Avx, kSse2, kAvx512, 0, 0x7}, {true, true, false, false, false},
     "ssse3"},
    {"AVX2 with an OS that does not save YMM", {7, kSsse3Avx, kSse2, kLeaf7EbxAvx2, 0, 0x3},
     {true, true, false, false, false}, "ssse3"},
    {"AVX2 with XCR0 set but OSXSAVE clear", {7, kLeaf1EcxSsse3 | kLeaf1EcxAvx, kSse2, kLeaf7EbxAvx2, 0, 0x7},
     {true, true, false, false, false}, "ssse3"},
    {"AVX2 (Haswell)", {7, kSsse3Avx, kSse2, kLeaf7EbxAvx2, 0, 0x7}, {true, true, true, false, false}, "avx2"},
    {"AVX-512BW with an OS that saves YMM but not ZMM and opmask", {13, kSsse3Avx, kSse2, kAvx512, 0, 0x7},
     {true, true, true, false, false}, "avx2"},
    {"AVX-512BW with the opmask state but not the upper ZMM", {13, kSsse3Avx, kSse2, kAvx512, 0, 0x27},
     {true, true, true, false, false}, "avx2"},
    {"AVX-512F without BW (Knights Landing)",
     {13, kSsse3Avx, kSse2, kLeaf7EbxAvx2 | kLeaf7EbxAvx512f, 0, 0xE7}, {true, true, true, false, false}, "avx2"},
    {"AVX-512BW (Skylake-SP)", {13, kSsse3Avx, kSse2, kAvx512, 0, 0xE7}, {true, true, true, true, false},
     "avx512bw"},
    {"everything, VBMI too (Zen 4)", {13, kSsse3Avx, kSse2, kAvx512, kLeaf7EcxAvx512vbmi, 0x2E7},
     {true, true, true, true, true}, "avx512vbmi"},
    {"OSXSAVE and every other bit but AVX's (AVX turned off)",
     {13, kLeaf1EcxSsse3 | kLeaf1EcxOsxsave, kSse2, kAvx512, kLeaf7EcxAvx512vbmi, 0x2E7},
     {true, true, false, false, false}, "ssse3"},
    {"AVX-512BW and VBMI without AVX-512F",
     {13, kSsse3Avx, kSse2, kLeaf7EbxAvx2 | kLeaf7EbxAvx512bw, kLeaf7EcxAvx512vbmi, 0x2E7},
     {true, true, true, false, false}, "avx2"},
};

// A flag added to CpuFeatures goes unchecked by the cases until it is compared here too.
bool SameFeatures(const CpuFeatures& a, const CpuFeatures& b) {
    return a.sse2 == b.sse2 && a.ssse3 == b.ssse3 && a.avx2 == b.avx2 && a.avx512bw == b.avx512bw &&
           a.avx512vbmi == b.avx512vbmi;
}

TEST(PixelKernels, EachCpuGetsItsFeaturesAndTheKernelItCanRun) {
    // A table of one entry holds the reference alone, so the faster kernels the cases expect
    // cannot be chosen.
    if (kPixelKernelCount == 1) GTEST_SKIP() << "a build without the x86 kernels";
    for (const CpuCase& c : kCpuCases) {
        // Decoded from the leaves of the case, not from this machine's CPU, so a case for a newer
        // or older CPU can be checked anywhere.
        const CpuFeatures features = DecodeCpuFeatures(c.leaves);
        EXPECT_TRUE(SameFeatures(features, c.features)) << c.what;
        EXPECT_EQ(std::string(BestKernelFor(features).name), c.kernel) << c.what;
    }
}

TEST(PixelKernels, TheTableEndsWithTheReferenceWhichRunsAnywhere) {
    const PixelKernel& last = kPixelKernels[kPixelKernelCount - 1];
    EXPECT_EQ(last.run, ExtractPixelsScalar);
    // With no feature present the last entry must still accept, which leaves even the oldest CPU a
    // kernel to run.
    EXPECT_TRUE(last.supported(CpuFeatures{}));
    for (size_t i = 0; i < kPixelKernelCount; ++i) {
        // Addresses are compared, not names: if two entries shared a name, the lookup could return
        // just one of them and the other would fail here.
        EXPECT_EQ(FindPixelKernel(kPixelKernels[i].name), &kPixelKernels[i]) << kPixelKernels[i].name;
    }
}

// Each kernel of the table in turn; one this CPU lacks is skipped, saying why.
class EachKernel : public ::testing::TestWithParam<size_t> {
protected:
    const PixelKernel& Kernel() const { return kPixelKernels[GetParam()]; }
    // A skip in SetUp keeps the test body from running, so the kernel never meets an instruction
    // this CPU lacks.
    void SetUp() override {
        if (!Kernel().supported(ReadCpuFeatures())) GTEST_SKIP() << "CPU lacks " << Kernel().needs;
    }
};

// Range leaves out its end, so the indices run from 0 to kPixelKernelCount - 1.
INSTANTIATE_TEST_SUITE_P(Table, EachKernel, ::testing::Range<size_t>(0, kPixelKernelCount),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // This becomes the end of the test's name, so gtest needs it to be
                             // unique and made of letters, digits and underscores.
                             return std::string(kPixelKernels[info.param].name);
                         });

TEST_P(EachKernel, MatchesTheReferenceOnEveryColour) {
    if (Kernel().run == ExtractPixelsScalar) GTEST_SKIP() << "the reference itself";
    EXPECT_EQ(DifferenceOnEveryColour(Kernel().run), "");
}

TEST_P(EachKernel, RowsOfAnyLengthStayWithinTheirBytes) { EXPECT_EQ(DifferenceOnRowsOfAnyLength(Kernel().run), ""); }

#if defined(_WIN32) && defined(__i386__)
// Packs the arguments of a kernel call behind the single pointer that CallWithMisalignedStack
// hands on. It owns nothing, so the kernel and the bytes must outlive the call.
struct KernelRun {
    const PixelKernel* kernel;
    ExtractMode mode;
    std::vector<uint8_t>* bytes;
};

void RunKernel(void* run) {
    const auto* r = static_cast<KernelRun*>(run);
    // Three bytes make a pixel: the 12288 bytes of the test below give a count of 4096.
    r->kernel->run(r->mode, r->bytes->data(), r->bytes->size() / 3);
}

// Hosts built by other compilers call with the stack aligned to 4 bytes only.
TEST_P(EachKernel, RunsOnAFourByteAlignedStack) {
    for (int mode = Red; mode <= Yellow; ++mode) {
        std::vector<uint8_t> bytes(AllColours().begin(), AllColours().begin() + 3 * 4096);
        std::vector<uint8_t> expected = bytes;
        // The reference runs on the ordinary stack and only the kernel on the shifted one, where
        // an aligned 16-byte access to a stack slot laid out for an aligned stack would fault.
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 4096);
        KernelRun run{&Kernel(), static_cast<ExtractMode>(mode), &bytes};
        CallWithMisalignedStack(RunKernel, &run);
        EXPECT_EQ(bytes, expected) << "mode " << mode;
    }
}
#endif

// Goes through ExtractRows and the fake host's row routines, where the tests above call a kernel
// directly.
TEST(PixelKernels, ThePassMatchesTheReferenceOnEveryColour) {
    ResetHost(4096, 4096);
    std::vector<uint8_t> buffer(3 * 4096 + 100);
    for (int mode = Red; mode <= Yellow; ++mode) {
        // The pass leaves its result in Host.image, so each mode has to start from fresh colours.
        Host.image = AllColours();
        ExtractRows(static_cast<ExtractMode>(mode), &Host.size, &Host.putRowCell, &Host.getRowCell, buffer.data(),
                    4096);
        std::vector<uint8_t> expected = AllColours();
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 1u << 24);
        // FirstDifference gives the size when nothing differs; a failure names the kernel chosen
        // for this CPU.
        EXPECT_EQ(FirstDifference(Host.image, expected), expected.size())
            << BestKernelFor(ReadCpuFeatures()).name << " mode " << mode;
    }
}

}  // namespace
