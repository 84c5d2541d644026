/*
 * Picks the scalar, SSSE3 or AVX2 routine for this CPU and forwards pixel rows to it. BestKernel
 * tests support, SelectedPixelKernel keeps its answer, and ExtractPixels keeps the matching
 * function pointer, so later calls skip the CPU tests.
 */
#include "extract/pixel_kernels.h"
#include "extract/pixel_rules.h"

#include <initializer_list>

namespace {

using KernelFn = void (*)(ExtractMode, uint8_t*, size_t);

KernelFn KernelFunction(PixelKernel kernel) {
    switch (kernel) {
#ifdef QUARVELTON_X86_KERNELS
        case PixelKernel::Ssse3: return ExtractPixelsSsse3;
        case PixelKernel::Avx2: return ExtractPixelsAvx2;
#endif
        // Without QUARVELTON_X86_KERNELS the vector cases vanish and every kernel value lands
        // here.
        default: return ExtractPixelsScalar;
    }
}

PixelKernel BestKernel() {
#ifdef QUARVELTON_X86_KERNELS
    __builtin_cpu_init();  // may run before the runtime's own constructors have
#endif
    // AVX2 goes first: a CPU that has it normally passes the SSSE3 test too, so the other order
    // would hide it.
    for (PixelKernel kernel : {PixelKernel::Avx2, PixelKernel::Ssse3}) {
        if (PixelKernelSupported(kernel)) return kernel;
    }
    return PixelKernel::Scalar;
}

}  // namespace

const char* PixelKernelName(PixelKernel kernel) {
    switch (kernel) {
        case PixelKernel::Ssse3: return "ssse3";
        case PixelKernel::Avx2: return "avx2";
        default: return "scalar";
    }
}

bool PixelKernelSupported(PixelKernel kernel) {
    switch (kernel) {
        case PixelKernel::Scalar: return true;
#ifdef QUARVELTON_X86_KERNELS
        case PixelKernel::Ssse3: return __builtin_cpu_supports("ssse3");
        case PixelKernel::Avx2: return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

PixelKernel SelectedPixelKernel() {
    static const PixelKernel selected = BestKernel();
    return selected;
}

// Makes no support test itself; call it only with a kernel PixelKernelSupported accepts, or the
// CPU may meet an instruction it lacks.
void ExtractPixelsWith(PixelKernel kernel, ExtractMode mode, uint8_t* pixels, size_t count) {
    KernelFunction(kernel)(mode, pixels, count);
}

void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count) {
    // Chosen on first use; the module starts no threads and one entry runs at a time.
    static const KernelFn kernel = KernelFunction(SelectedPixelKernel());
    kernel(mode, pixels, count);
}
