/*
 * Turns raw CPUID words and XCR0 into the flags that decide which vector kernels may run.
 * ReadCpuFeatures reads the leaves and hands them to the decoder, which touches no hardware
 * itself. Leaves that cannot be read stay zero, which decodes to no features.
 */
#include "extract/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

CpuFeatures DecodeCpuFeatures(const CpuidLeaves& leaves) {
    using namespace cpuid_bits;
    CpuFeatures features;
    features.sse2 = (leaves.leaf1Edx & kLeaf1EdxSse2) != 0;
    features.ssse3 = (leaves.leaf1Ecx & kLeaf1EcxSsse3) != 0;
    // AVX registers count only where the OS has enabled XSAVE and saves them.
    const bool osxsave = (leaves.leaf1Ecx & kLeaf1EcxOsxsave) != 0 && (leaves.leaf1Ecx & kLeaf1EcxAvx) != 0;
    // Zero here switches off every AVX flag below, whatever leaf 7 says.
    const uint64_t saved = osxsave ? leaves.xcr0 : 0;
    // All bits of a mask must be set: XCR0 = 0x7 passes for YMM (0x7 & 0x6 = 0x6) but not for ZMM
    // (0x7 & 0xE0 = 0), while 0xE7 passes both.
    const bool ymmSaved = (saved & kXcr0SseAvx) == kXcr0SseAvx;
    const bool zmmSaved = ymmSaved && (saved & kXcr0Avx512) == kXcr0Avx512;
    // A CPU asked for a leaf past its maximum may answer with another leaf's data, so leaf 7 is
    // ignored there.
    const uint32_t leaf7Ebx = leaves.maxLeaf >= 7 ? leaves.leaf7Ebx : 0;
    const uint32_t leaf7Ecx = leaves.maxLeaf >= 7 ? leaves.leaf7Ecx : 0;
    features.avx2 = ymmSaved && (leaf7Ebx & kLeaf7EbxAvx2) != 0;
    features.avx512bw = zmmSaved && (leaf7Ebx & kLeaf7EbxAvx512f) != 0 && (leaf7Ebx & kLeaf7EbxAvx512bw) != 0;
    features.avx512vbmi = features.avx512bw && (leaf7Ecx & kLeaf7EcxAvx512vbmi) != 0;
    return features;
}

#if defined(__i386__) || defined(__x86_64__)

CpuidLeaves ReadCpuidLeaves() {
    CpuidLeaves leaves;
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid checks that CPUID itself exists (a 486 has none).
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return leaves;
    leaves.maxLeaf = eax;
    if (leaves.maxLeaf < 1) return leaves;
    __cpuid(1, eax, ebx, ecx, edx);
    leaves.leaf1Ecx = ecx;
    leaves.leaf1Edx = edx;
    if (leaves.maxLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        leaves.leaf7Ebx = ebx;
        leaves.leaf7Ecx = ecx;
    }
    if ((leaves.leaf1Ecx & cpuid_bits::kLeaf1EcxOsxsave) != 0) {
        // XGETBV faults unless the OS has set CR4.OSXSAVE, which this bit reports.
        uint32_t low, high;
        // ECX = 0 selects XCR0; the result comes back in two halves, EDX high and EAX low.
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        leaves.xcr0 = (static_cast<uint64_t>(high) << 32) | low;
    }
    return leaves;
}

#else

CpuidLeaves ReadCpuidLeaves() { return {}; }

#endif

CpuFeatures ReadCpuFeatures() { return DecodeCpuFeatures(ReadCpuidLeaves()); }
