// The per-pixel rules come in several exact implementations: the scalar
// reference and vector kernels for x86 CPUs that have the instructions. The
// pass picks the fastest the CPU supports at its start; tests run each of them.
#ifndef QUARVELTON_PIXEL_KERNELS_H
#define QUARVELTON_PIXEL_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

enum class PixelKernel { Scalar, Ssse3, Avx2 };

// From the least to the most capable.
inline constexpr PixelKernel kAllPixelKernels[] = {PixelKernel::Scalar, PixelKernel::Ssse3, PixelKernel::Avx2};

const char* PixelKernelName(PixelKernel kernel);
bool PixelKernelSupported(PixelKernel kernel);
// The most capable kernel this CPU and OS support, asked afresh at each call.
PixelKernel SelectedPixelKernel();

// Runs one kernel, which must be supported.
void ExtractPixelsWith(PixelKernel kernel, ExtractMode mode, uint8_t* pixels, size_t count);

#if defined(__i386__) || defined(__x86_64__)
#define QUARVELTON_X86_KERNELS 1
void ExtractPixelsSsse3(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx2(ExtractMode mode, uint8_t* pixels, size_t count);
#endif

#endif
