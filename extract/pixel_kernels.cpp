/*
 * Holds the kernel table and the two searches over it, by CPU features and by name. ExtractPixels
 * reads the features on each call and runs the first row whose test passes. Row order therefore
 * decides the choice, and moving a row can change which kernel runs.
 */
#include "extract/pixel_kernels.h"

#include <string.h>

#include "extract/extract_pixels.h"

// Each entry point is defined in its own source file, built for its own
// instruction set (see the build's kernel list).
#if QUARVELTON_X86_KERNELS
void ExtractPixelsAvx512Vbmi(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx512(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsAvx2(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsSsse3(ExtractMode mode, uint8_t* pixels, size_t count);
void ExtractPixelsSse2(ExtractMode mode, uint8_t* pixels, size_t count);
#endif

namespace {

// Lets code call `supported` on the scalar row like any other, with no null check.
bool Always(const CpuFeatures&) { return true; }

}  // namespace

const PixelKernel kPixelKernels[] = {
#if QUARVELTON_X86_KERNELS
    {"avx512vbmi", "AVX-512 VBMI", [](const CpuFeatures& cpu) { return cpu.avx512vbmi; }, ExtractPixelsAvx512Vbmi},
    {"avx512bw", "AVX-512BW", [](const CpuFeatures& cpu) { return cpu.avx512bw; }, ExtractPixelsAvx512},
    {"avx2", "AVX2", [](const CpuFeatures& cpu) { return cpu.avx2; }, ExtractPixelsAvx2},
    {"ssse3", "SSSE3", [](const CpuFeatures& cpu) { return cpu.ssse3; }, ExtractPixelsSsse3},
    {"sse2", "SSE2", [](const CpuFeatures& cpu) { return cpu.sse2; }, ExtractPixelsSse2},
#endif
    {"scalar", "nothing", Always, ExtractPixelsScalar},
};

const size_t kPixelKernelCount = sizeof kPixelKernels / sizeof kPixelKernels[0];

const PixelKernel& BestKernelFor(const CpuFeatures& cpu) {
    // Stops before the last row, which is returned untested as the fallback: with six rows i runs
    // 0 to 4, with the scalar row alone the body never runs.
    for (size_t i = 0; i + 1 < kPixelKernelCount; ++i) {
        if (kPixelKernels[i].supported(cpu)) return kPixelKernels[i];
    }
    return kPixelKernels[kPixelKernelCount - 1];
}

// The match is exact, so "avx2" finds a row and "AVX2" gives null. A hit says nothing of the CPU;
// test `supported` before `run`.
const PixelKernel* FindPixelKernel(const char* name) {
    for (size_t i = 0; i < kPixelKernelCount; ++i) {
        if (strcmp(kPixelKernels[i].name, name) == 0) return &kPixelKernels[i];
    }
    return nullptr;
}

void ExtractPixels(ExtractMode mode, uint8_t* pixels, size_t count) {
    BestKernelFor(ReadCpuFeatures()).run(mode, pixels, count);
}
