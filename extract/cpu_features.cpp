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

}  // namespace

CpuFeatures ReadCpuFeatures() {
    CpuFeatures features;
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid checks that CPUID itself exists (a 486 has none).
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    const bool osSavesYmm = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 &&
                            (ReadXcr0() & kXmmYmmState) == kXmmYmmState;
    if (osSavesYmm && __get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
    return features;
}

#else

CpuFeatures ReadCpuFeatures() { return {}; }

#endif
