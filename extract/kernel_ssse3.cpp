// The vector kernel for SSSE3: pshufb moves the 3-byte pixels, SSE2 does the
// arithmetic. Built with -mssse3; run only where the CPU has it.
#include "extract/kernel_moves_ssse3.h"
#include "extract/kernel_rules.h"
#include "extract/kernel_sse_lanes.h"

void ExtractPixelsSsse3(ExtractMode mode, uint8_t* pixels, size_t count) {
    RunVectorKernel<Lanes>(mode, pixels, count);
}
