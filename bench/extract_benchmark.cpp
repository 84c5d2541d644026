// Times the pass against the floor of a pass that touches every byte: one
// memcpy of the same row bytes. The image is 4096 x 1024 random pixels; the
// host's row routines copy rows between it and the row buffer.
//
// Every iteration times three things back to back: the memcpy of the rows,
// the host's row copies alone, and the pass through those copies. The copy is
// bound by memory and the pass mostly by the CPU, so on a shared machine the
// two drift apart over a run; interleaving them and taking the fastest of each
// keeps the ratio honest. Reported per mode and kernel: pixels per second of
// the pass, and "x_copy", the pass's time net of the host's copies as a ratio
// to the memcpy.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "extract/extract_rows.h"
#include "extract/pixel_kernels.h"

namespace {

constexpr int32_t kWidth = 4096, kHeight = 1024;
constexpr size_t kRowBytes = 3 * kWidth;
const char* const kModeNames[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};

std::vector<uint8_t> Source, Result, Buffer;

void MakeImage() {
    if (!Source.empty()) return;
    Source.resize(kRowBytes * kHeight);
    Result.resize(kRowBytes * kHeight);
    Buffer.resize(kRowBytes + 100);
    std::mt19937 random(20261220);
    for (uint8_t& byte : Source) byte = static_cast<uint8_t>(random());
}

int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(buffer, Source.data() + row * kRowBytes, kRowBytes);
    return 0;
}

int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(Result.data() + row * kRowBytes, buffer, kRowBytes);
    return 0;
}

const ImageSize kSize{kWidth, kHeight};
RowProc getRowCell = GetRow, putRowCell = PutRow;

void CopyRows() {
    for (int32_t row = 0; row < kHeight; ++row) {
        memcpy(Result.data() + row * kRowBytes, Source.data() + row * kRowBytes, kRowBytes);
    }
}

void HostRowsOnly() {
    for (int32_t row = 0; row < kHeight; ++row) {
        GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
        PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
    }
}

template <typename F>
double Seconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `pass` against the copy and the host alone, a round an iteration.
template <typename F>
void TimeAgainstCopy(benchmark::State& state, F pass) {
    MakeImage();
    double copy = 1e9, host = 1e9, best = 1e9;
    for (auto _ : state) {
        copy = std::min(copy, Seconds(CopyRows));
        host = std::min(host, Seconds(HostRowsOnly));
        const double seconds = Seconds(pass);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
    state.counters["x_copy"] = (best - host) / copy;
}

void BM_ExtractRows(benchmark::State& state) {
    const auto mode = static_cast<ExtractMode>(state.range(0));
    state.SetLabel(std::string(kModeNames[mode]) + ", " + PixelKernelName(SelectedPixelKernel()));
    TimeAgainstCopy(state, [mode] { ExtractRows(mode, &kSize, &putRowCell, &getRowCell, Buffer.data()); });
}

// The same row protocol with a chosen kernel, to compare them.
void BM_Kernel(benchmark::State& state) {
    const auto kernel = static_cast<PixelKernel>(state.range(0));
    const auto mode = static_cast<ExtractMode>(state.range(1));
    if (!PixelKernelSupported(kernel)) {
        state.SkipWithError("not supported by this CPU");
        return;
    }
    state.SetLabel(std::string(kModeNames[mode]) + ", " + PixelKernelName(kernel));
    TimeAgainstCopy(state, [kernel, mode] {
        for (int32_t row = 0; row < kHeight; ++row) {
            GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
            ExtractPixelsWith(kernel, mode, Buffer.data(), kWidth);
            PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
        }
    });
}

BENCHMARK(BM_ExtractRows)->DenseRange(Red, Yellow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
