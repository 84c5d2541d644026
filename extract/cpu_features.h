// What the CPU and the operating system together let the vector kernels use.
// Read with CPUID and XGETBV directly, not through the compiler's runtime
// helpers, which would bring a static constructor into the module.
#ifndef QUARVELTON_CPU_FEATURES_H
#define QUARVELTON_CPU_FEATURES_H

struct CpuFeatures {
    bool sse2 = false;
    bool ssse3 = false;
    bool avx2 = false;      // and the OS saves the YMM registers
    bool avx512bw = false;  // with AVX-512F, and the OS saves the ZMM and mask registers
};

// Asks the CPU each time: cheap next to a pass, and nothing is kept.
CpuFeatures ReadCpuFeatures();

#endif
