// Times the built 32-bit module's FilterProc in each mode, as a host runs it,
// against one memcpy of the same rows in the same process (see bench_rows.h),
// and then each kernel as built for 32-bit (linked in here) through the same
// host. Run under Wine:
//   wine wine_benchmark.exe [MODULE]
#include <windows.h>
#include <stdio.h>

#include "bench/bench_rows.h"
#include "extract/extract_pixels.h"
#include "settings/settings_file.h"

using namespace bench;

namespace {

constexpr int kRounds = 15;

template <typename F>
VersusCopy Measure(F pass) {
    VersusCopy timing;
    for (int round = 0; round < kRounds; ++round) timing.Round(pass);
    return timing;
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

    printf("32-bit module, %d x %d random pixels, kernel %s\n", kWidth, kHeight, PixelKernelName(BestPixelKernel()));
    printf("%-8s %12s %14s %10s\n", "mode", "FilterProc", "pixels/s", "x copy");
    for (int mode = 0; mode < kModeCount; ++mode) {
        if (SaveSettings(directory, static_cast<ExtractMode>(mode)) != 1) {
            fprintf(stderr, "cannot write the settings file in %s\n", directory);
            return 1;
        }
        ImageSize size{kWidth, kHeight};
        RowProc getRow = GetRow, putRow = PutRow;
        const VersusCopy timing = Measure([&] { proc(0, &size, &putRow, &getRow, directory); });
        printf("%-8s %9.2f ms %12.0fM %9.2fx\n", kModes[mode].name, timing.pass * 1e3,
               kWidth * kHeight / timing.pass / 1e6, timing.Ratio());
    }

    printf("\nEach 32-bit kernel through the same host, x copy:\n%-8s", "mode");
    for (PixelKernel kernel : kAllPixelKernels) printf(" %9s", PixelKernelName(kernel));
    printf("\n");
    for (int mode = 0; mode < kModeCount; ++mode) {
        printf("%-8s", kModes[mode].name);
        for (PixelKernel kernel : kAllPixelKernels) {
            if (!PixelKernelSupported(kernel)) {
                printf(" %9s", "-");
                continue;
            }
            const VersusCopy timing = Measure([&] {
                for (int32_t row = 0; row < kHeight; ++row) {
                    GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
                    ExtractPixelsWith(kernel, static_cast<ExtractMode>(mode), Buffer.data(), kWidth);
                    PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
                }
            });
            printf(" %8.2fx", timing.Ratio());
        }
        printf("\n");
    }
    return 0;
}
