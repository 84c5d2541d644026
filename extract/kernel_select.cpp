// Which kernel runs: the most capable one the CPU and the OS support.
#include "extract/cpu_features.h"
#include "extract/extract_pixels.h"
#include "extract/x86_kernels.h"

namespace {

using KernelFn = void (*)(ExtractMode, uint8_t*, size_t);

// Never returns null: without the x86 kernels compiled in, each value falls to the scalar default.
// It does not look at the CPU; that is Supported's part.
KernelFn KernelFunction(PixelKernel kernel) {
    switch (kernel) {
#if QUARVELTON_X86_KERNELS
        case PixelKernel::Sse2: return ExtractPixelsSse2;
        case PixelKernel::Ssse3: return ExtractPixelsSsse3;
        case PixelKernel::Avx2: return ExtractPixelsAvx2;
        case PixelKernel::Avx512: return ExtractPixelsAvx512;
#endif
        default: return ExtractPixelsScalar;
    }
}

// The #if must match KernelFunction's: a kernel that is not compiled in is reported as
// unsupported, even where the CPU has the instructions.
bool Supported(PixelKernel kernel, const CpuFeatures& cpu) {
    switch (kernel) {
        case PixelKernel::Scalar: return true;
#if QUARVELTON_X86_KERNELS
        case PixelKernel::Sse2: return cpu.sse2;
        case PixelKernel::Ssse3: return cpu.ssse3;
        case PixelKernel::Avx2: return cpu.avx2;
        case PixelKernel::Avx512: return cpu.avx512bw;
#endif
        default: return false;
    }
}

}  // namespace

// Answers for kernels not compiled in too, as there is no #if here.
const char* PixelKernelName(PixelKernel kernel) {
    switch (kernel) {
        case PixelKernel::Sse2: return "sse2";
        case PixelKernel::Ssse3: return "ssse3";
        case PixelKernel::Avx2: return "avx2";
        case PixelKernel::Avx512: return "avx512bw";
        default: return "scalar";
    }
}

const char* PixelKernelNeeds(PixelKernel kernel) {
    switch (kernel) {
        case PixelKernel::Sse2: return "SSE2";
        case PixelKernel::Ssse3: return "SSSE3";
        case PixelKernel::Avx2: return "AVX2";
        case PixelKernel::Avx512: return "AVX-512BW";
        default: return "nothing";
    }
}

bool PixelKernelSupported(PixelKernel kernel) { return Supported(kernel, ReadCpuFeatures()); }

PixelKernel BestPixelKernel() {
    const CpuFeatures cpu = ReadCpuFeatures();
    // kAllPixelKernels runs from the least to the most capable.
    PixelKernel best = PixelKernel::Scalar;
    // No early exit: the last supported kernel wins. With sse2, ssse3 and avx2 set but avx512bw
    // clear, best ends as Avx2; with none set it stays Scalar.
    for (PixelKernel kernel : kAllPixelKernels) {
        if (Supported(kernel, cpu)) best = kernel;
    }
    return best;
}

// Runs the kernel without checking the CPU, so the caller must have asked PixelKernelSupported
// first: an instruction the CPU lacks raises a fault.
void ExtractPixelsWith(PixelKernel kernel, ExtractMode mode, uint8_t* pixels, size_t count) {
    KernelFunction(kernel)(mode, pixels, count);
}

// BestPixelKernel runs on every call, as the choice is not kept here.
void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count) {
    ExtractPixelsWith(BestPixelKernel(), mode, pixels, count);
}
