// What the CPU and the operating system together let the vector kernels use.
// The raw CPUID leaves and XCR0 are read with the instructions themselves,
// not through the compiler's runtime helpers, which would bring a static
// constructor into the module; what they mean is worked out by a pure
// function, so tests can hold it to any CPU and OS.
#ifndef QUARVELTON_CPU_FEATURES_H
#define QUARVELTON_CPU_FEATURES_H

#include <stdint.h>

// The CPUID words and the XCR0 value the features come from; all zero on a
// CPU without CPUID (or a build that is not for x86).
struct CpuidLeaves {
    uint32_t maxLeaf = 0;                 // leaf 0, EAX
    uint32_t leaf1Ecx = 0, leaf1Edx = 0;  // leaf 1
    uint32_t leaf7Ebx = 0, leaf7Ecx = 0;  // leaf 7, subleaf 0; meaningful where maxLeaf >= 7
    uint64_t xcr0 = 0;                    // XGETBV(0); read only where leaf 1 shows OSXSAVE
};

struct CpuFeatures {
    bool sse2 = false;
    bool ssse3 = false;
    bool avx2 = false;        // and the OS saves the YMM registers
    bool avx512bw = false;    // with AVX-512F, and the OS saves the ZMM and mask registers
    bool avx512vbmi = false;  // with AVX-512BW as above
};

// The bits that matter, as the CPU vendors' manuals number them.
namespace cpuid_bits {
inline constexpr uint32_t kLeaf1EdxSse2 = 1u << 26;
inline constexpr uint32_t kLeaf1EcxSsse3 = 1u << 9;
inline constexpr uint32_t kLeaf1EcxOsxsave = 1u << 27;
inline constexpr uint32_t kLeaf1EcxAvx = 1u << 28;
inline constexpr uint32_t kLeaf7EbxAvx2 = 1u << 5;
inline constexpr uint32_t kLeaf7EbxAvx512f = 1u << 16;
inline constexpr uint32_t kLeaf7EbxAvx512bw = 1u << 30;
inline constexpr uint32_t kLeaf7EcxAvx512vbmi = 1u << 1;
inline constexpr uint64_t kXcr0SseAvx = 0x6;      // the XMM and upper YMM state
inline constexpr uint64_t kXcr0Avx512 = 0xE0;     // the opmask and both parts of the ZMM state
}  // namespace cpuid_bits

// Pure: what the leaves say the kernels may use.
CpuFeatures DecodeCpuFeatures(const CpuidLeaves& leaves);

// Asks the CPU each time: cheap next to a pass, and nothing is kept.
CpuidLeaves ReadCpuidLeaves();
CpuFeatures ReadCpuFeatures();

#endif
