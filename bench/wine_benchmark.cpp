// Times the built 32-bit module's FilterProc in each mode, as a host runs it,
// against one memcpy of the same rows in the same process, and then each
// kernel as built for 32-bit (linked in here) through the same host. Run under Wine:
//   wine wine_benchmark.exe [MODULE]
// The module's pass time is FilterProc's time less the host's own row copies.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "extract/pixel_kernels.h"
#include "plugin/quarvelton.h"

namespace {

constexpr int32_t kWidth = 4096, kHeight = 1024;
constexpr size_t kRowBytes = 3 * kWidth;
const char* const kModeNames[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};

std::vector<uint8_t> Source(kRowBytes * kHeight), Result(kRowBytes * kHeight);

int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(buffer, Source.data() + row * kRowBytes, kRowBytes);
    return 0;
}

int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(Result.data() + row * kRowBytes, buffer, kRowBytes);
    return 0;
}

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Seconds(void (*run)(void*), void* context) {
    const double start = Now();
    run(context);
    return Now() - start;
}

void CopyRows(void*) {
    for (int32_t row = 0; row < kHeight; ++row) memcpy(Result.data() + row * kRowBytes, Source.data() + row * kRowBytes, kRowBytes);
}

void HostRowsOnly(void* buffer) {
    for (int32_t row = 0; row < kHeight; ++row) {
        GetRow(row, 0, kWidth - 1, buffer, -1);
        PutRow(row, 0, kWidth - 1, buffer, -1);
    }
}

// Rounds of the copy, the host's copies alone and `pass`, back to back: the
// copy is bound by memory and the pass by the CPU, so on a shared machine they
// drift apart over a run. The fastest of each gives the ratio.
template <typename F>
double RatioToCopy(F pass, void* buffer, double* passSeconds) {
    double copy = 1e9, host = 1e9, best = 1e9;
    for (int round = 0; round < 15; ++round) {
        copy = std::min(copy, Seconds(CopyRows, nullptr));
        host = std::min(host, Seconds(HostRowsOnly, buffer));
        const double start = Now();
        pass();
        best = std::min(best, Now() - start);
    }
    *passSeconds = best;
    return (best - host) / copy;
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
    std::mt19937 random(20261220);
    for (uint8_t& byte : Source) byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> buffer(kRowBytes + 100);
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    strcat(directory, "quarvelton-benchmark\\");
    CreateDirectoryA(directory, nullptr);

    printf("32-bit module, %d x %d random pixels, kernel %s\n", kWidth, kHeight, PixelKernelName(SelectedPixelKernel()));
    printf("%-8s %12s %14s %10s\n", "mode", "FilterProc", "pixels/s", "x copy");
    for (int mode = 0; mode < 6; ++mode) {
        char settings[MAX_PATH];
        snprintf(settings, sizeof settings, "%squarvelton.dat", directory);
        FILE* file = fopen(settings, "wt");
        fprintf(file, "%d\n", mode);
        fclose(file);
        ImageSize size{kWidth, kHeight};
        RowProc getRow = GetRow, putRow = PutRow;
        double run;
        const double ratio = RatioToCopy([&] { proc(0, &size, &putRow, &getRow, directory); }, buffer.data(), &run);
        printf("%-8s %9.2f ms %12.0fM %9.2fx\n", kModeNames[mode], run * 1e3, kWidth * kHeight / run / 1e6, ratio);
    }

    // Each kernel as built for 32-bit, through the same host copies.
    printf("\nEach 32-bit kernel through the same host, x copy:\n%-8s", "mode");
    for (PixelKernel kernel : kAllPixelKernels) printf(" %9s", PixelKernelName(kernel));
    printf("\n");
    for (int mode = 0; mode < 6; ++mode) {
        printf("%-8s", kModeNames[mode]);
        for (PixelKernel kernel : kAllPixelKernels) {
            if (!PixelKernelSupported(kernel)) {
                printf(" %9s", "-");
                continue;
            }
            double run;
            const double ratio = RatioToCopy(
                [&] {
                    for (int32_t row = 0; row < kHeight; ++row) {
                        GetRow(row, 0, kWidth - 1, buffer.data(), -1);
                        ExtractPixelsWith(kernel, static_cast<ExtractMode>(mode), buffer.data(), kWidth);
                        PutRow(row, 0, kWidth - 1, buffer.data(), -1);
                    }
                },
                buffer.data(), &run);
            printf(" %8.2fx", ratio);
        }
        printf("\n");
    }
    return 0;
}
