// The kernels that carry out the six rules on a row, in one table: for each,
// its name, what a CPU needs for it, the test of that on CpuFeatures and its
// entry point, in order of preference. Everything else (the choice a pass
// makes, the tests, the benchmarks, their messages) reads the table.
#ifndef QUARVELTON_PIXEL_KERNELS_H
#define QUARVELTON_PIXEL_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/cpu_features.h"
#include "extract/extract_mode.h"

struct PixelKernel {
    const char* name;   // "avx512bw"
    const char* needs;  // for messages: "AVX-512BW"
    bool (*supported)(const CpuFeatures& cpu);
    // The mode's rule on `count` pixels; nothing for a mode outside 0..5, and
    // no byte past the pixels is touched. Only where `supported` holds.
    void (*run)(ExtractMode mode, uint8_t* pixels, size_t count);
};

// Most preferred first; the last, the scalar reference, runs anywhere.
extern const PixelKernel kPixelKernels[];
extern const size_t kPixelKernelCount;

// Pure: the first kernel of the table that `cpu` supports.
const PixelKernel& BestKernelFor(const CpuFeatures& cpu);

// The kernel named so, or null.
const PixelKernel* FindPixelKernel(const char* name);

#endif
