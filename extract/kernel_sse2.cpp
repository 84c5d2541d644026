// The vector kernel for SSE2, which every x86 CPU since the Pentium 4 and the
// Athlon 64 has: shifts, masks and packs move the 3-byte pixels, for want of
// a byte shuffle. Built with -msse2 and nothing newer; run only where the CPU
// has it.
#include "extract/kernel_moves_sse2.h"
#include "extract/kernel_rules.h"
#include "extract/kernel_sse_lanes.h"

void ExtractPixelsSse2(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<Lanes>(mode, pixels, count);
}
