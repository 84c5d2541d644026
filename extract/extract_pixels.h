// The pass over one row of packed blue-green-red pixels, and the kernels it
// runs: the scalar reference and vector kernels for the x86 CPUs that have
// the instructions. The pass uses the most capable one the CPU supports;
// tests and benchmarks can run each of them.
#ifndef QUARVELTON_EXTRACT_PIXELS_H
#define QUARVELTON_EXTRACT_PIXELS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

// The mode's rule on `count` pixels, with the most capable kernel. Does
// nothing for a mode outside 0..5; touches no byte past the pixels.
void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count);

enum class PixelKernel { Scalar, Sse2, Ssse3, Avx2, Avx512 };

// From the least to the most capable.
inline constexpr PixelKernel kAllPixelKernels[] = {PixelKernel::Scalar, PixelKernel::Sse2, PixelKernel::Ssse3,
                                                   PixelKernel::Avx2, PixelKernel::Avx512};

const char* PixelKernelName(PixelKernel kernel);
// What a CPU needs for the kernel, for messages ("AVX-512BW").
const char* PixelKernelNeeds(PixelKernel kernel);
bool PixelKernelSupported(PixelKernel kernel);
// The most capable kernel this CPU and OS support, asked afresh at each call
// (a pass asks once, not per row).
PixelKernel BestPixelKernel();

// Runs one kernel, which must be supported.
void ExtractPixelsWith(PixelKernel kernel, ExtractMode mode, uint8_t* pixels, size_t count);

// The reference rules, written as the ink model states them; the kernel for
// CPUs without vector units, and the one the tests hold the others to.
void ExtractPixelsScalar(ExtractMode mode, uint8_t* pixels, size_t count);

#endif
