#include "extract/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <stdint.h>

namespace {

// XCR0: which register states the OS saves on a context switch.
uint64_t ReadXcr0() {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

constexpr uint64_t kXmmYmmState = 0x6;
constexpr uint64_t kZmmState = 0xE0;  // the mask registers and both halves of the ZMM state

}  // namespace

CpuFeatures ReadCpuFeatures() {
    CpuFeatures features;
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid checks that CPUID itself exists (a 486 has none).
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
    features.sse2 = (edx & bit_SSE2) != 0;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    const uint64_t osState = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 ? ReadXcr0() : 0;
    const bool osSavesYmm = (osState & kXmmYmmState) == kXmmYmmState;
    const bool osSavesZmm = osSavesYmm && (osState & kZmmState) == kZmmState;
    if (osSavesYmm && __get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        features.avx2 = (ebx & bit_AVX2) != 0;
        features.avx512bw = osSavesZmm && (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0;
    }
    return features;
}

#else

CpuFeatures ReadCpuFeatures() { return {}; }

#endif
