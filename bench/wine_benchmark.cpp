// Times the built 32-bit module's FilterProc in each mode, as a host runs it,
// against one memcpy of the image in the same process (see bench_rows.h), and
// then each kernel as built for 32-bit (linked in here) through the same host.
// Run under Wine:
//   wine wine_benchmark.exe [MODULE] [--module-only]
// --module-only times FilterProc alone.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "bench/bench_rows.h"
#include "extract/pixel_kernels.h"
#include "settings/settings_file.h"

using namespace bench;

namespace {

// Three rounds of a quarter of a second, their runs' medians together
// (bench_rows.h); sh bench/compare-commits.sh repeats whole runs.
constexpr int kRounds = 3;

template <typename F>
VersusCopy Measure(F pass) {
    VersusCopy timing;
    for (int round = 0; round < kRounds; ++round) timing.Round(pass);
    return timing;
}

void PrintTiming(const char* mode, const char* kernel, const VersusCopy& timing) {
    printf("%-8s %-9s %9.1f ms %9.0f %8.2fx %8.2fx\n", mode, kernel, timing.Pass() * 1e3,
           timing.PixelsPerSecond() / 1e6, timing.Ratio(), timing.RatioToHost());
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "quarvelton.dll";
    HMODULE module = LoadLibraryA(path);
    auto proc = module ? reinterpret_cast<FilterProcFn>(reinterpret_cast<void*>(GetProcAddress(module, "FilterProc")))
                       : nullptr;
    if (proc == nullptr) {
        fprintf(stderr, "cannot load FilterProc from %s\n", path);
        return 1;
    }
    MakeImage();
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    strcat(directory, "quarvelton-benchmark\\");
    CreateDirectoryA(directory, nullptr);

    printf("32-bit module on %s, %d x %d random pixels (%zu MiB); the module picks %s\n", CpuName().c_str(),
           kWidth, kHeight, Source.size() >> 20, BestKernelFor(ReadCpuFeatures()).name);
    printf("x copy: the pass net of the host's row copies / one memcpy of the image\n"
           "x host: the pass net of the host's row copies / the host's row copies\n\n");
    printf("%-8s %-9s %12s %9s %9s %9s\n", "mode", "", "time", "Mpx/s", "x copy", "x host");
    for (int mode = 0; mode < kModeCount; ++mode) {
        if (SaveSettings(directory, static_cast<ExtractMode>(mode)) != 1) {
            fprintf(stderr, "cannot write the settings file in %s\n", directory);
            return 1;
        }
        ImageSize size{kWidth, kHeight};
        RowProc getRow = GetRow, putRow = PutRow;
        PrintTiming(kModes[mode].name, "FilterProc", Measure([&] { proc(0, &size, &putRow, &getRow, directory); }));
    }

    if (argc > 2 && strcmp(argv[2], "--module-only") == 0) return 0;
    printf("\nEach 32-bit kernel through the same host:\n");
    for (size_t k = 0; k < kPixelKernelCount; ++k) {
        const PixelKernel& kernel = kPixelKernels[k];
        if (!kernel.supported(ReadCpuFeatures())) {
            printf("%-8s %-9s skipped: CPU lacks %s\n", "", kernel.name, kernel.needs);
            continue;
        }
        for (int mode = 0; mode < kModeCount; ++mode) {
            PrintTiming(kModes[mode].name, kernel.name, Measure([&] {
                            for (int32_t row = 0; row < kHeight; ++row) {
                                GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
                                kernel.run(static_cast<ExtractMode>(mode), Buffer.data(), kWidth);
                                PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
                            }
                        }));
        }
    }
    return 0;
}
