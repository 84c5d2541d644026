// Times the built 32-bit module's FilterProc in each mode, as a host runs it,
// against one memcpy of the same rows in the same process. Run under Wine:
//   wine wine_benchmark.exe [MODULE]
// The module's pass time is FilterProc's time less the host's own row copies.
#include <windows.h>
#include <stdio.h>
#include <string.h>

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

// The fastest of several runs, in seconds.
template <typename F>
double Best(F run) {
    double best = 1e9;
    for (int i = 0; i < 15; ++i) {
        const double start = Now();
        run();
        best = std::min(best, Now() - start);
    }
    return best;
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

    const double copy = Best([&] {
        for (int32_t row = 0; row < kHeight; ++row) memcpy(Result.data() + row * kRowBytes, Source.data() + row * kRowBytes, kRowBytes);
    });
    const double host = Best([&] {
        for (int32_t row = 0; row < kHeight; ++row) {
            GetRow(row, 0, kWidth - 1, buffer.data(), -1);
            PutRow(row, 0, kWidth - 1, buffer.data(), -1);
        }
    });
    printf("32-bit module, %d x %d random pixels, kernel %s\n", kWidth, kHeight, PixelKernelName(SelectedPixelKernel()));
    printf("memcpy of the rows: %.2f ms; host row copies: %.2f ms\n", copy * 1e3, host * 1e3);
    printf("%-8s %12s %14s %10s\n", "mode", "FilterProc", "pixels/s", "x copy");
    for (int mode = 0; mode < 6; ++mode) {
        char settings[MAX_PATH];
        snprintf(settings, sizeof settings, "%squarvelton.dat", directory);
        FILE* file = fopen(settings, "wt");
        fprintf(file, "%d\n", mode);
        fclose(file);
        ImageSize size{kWidth, kHeight};
        RowProc getRow = GetRow, putRow = PutRow;
        const double run = Best([&] { proc(0, &size, &putRow, &getRow, directory); });
        printf("%-8s %9.2f ms %12.0fM %9.2fx\n", kModeNames[mode], run * 1e3, kWidth * kHeight / run / 1e6,
               (run - host) / copy);
    }
    return 0;
}
