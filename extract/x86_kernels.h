// The vector kernels' entry points, each in a source file built for its own
// instruction set. They exist where the build defines QUARVELTON_X86_KERNELS.
#ifndef QUARVELTON_X86_KERNELS_H
#define QUARVELTON_X86_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"

#if QUARVELTON_X86_KERNELS
void ExtractPixelsSse2(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsSsse3(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx2(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx512(ExtractMode mode, uint8_t* pixels, size_t count);
#endif

#endif
