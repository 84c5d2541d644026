// Times the pass against the floor of a pass that touches every byte: one
// memcpy of the same row bytes (see bench_rows.h). Reported per mode and
// kernel: pixels per second of the pass, and "x_copy", the pass's time net of
// the host's row copies as a ratio to the memcpy.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_rows.h"
#include "extract/extract_pixels.h"
#include "plugin/filter_pass.h"

namespace {

using namespace bench;

const ImageSize kSize{kWidth, kHeight};
RowProc getRowCell = GetRow, putRowCell = PutRow;

// A round an iteration; the iteration's time is the pass's.
template <typename F>
void TimeAgainstCopy(benchmark::State& state, F pass) {
    MakeImage();
    VersusCopy timing;
    for (auto _ : state) {
        state.SetIterationTime(timing.Round([&] {
            pass();
            benchmark::ClobberMemory();
        }));
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
    state.counters["x_copy"] = timing.Ratio();
}

void BM_ExtractRows(benchmark::State& state) {
    const auto mode = static_cast<ExtractMode>(state.range(0));
    state.SetLabel(std::string(kModes[mode].name) + ", " + PixelKernelName(BestPixelKernel()));
    TimeAgainstCopy(state, [mode] { ExtractRows(mode, &kSize, &putRowCell, &getRowCell, Buffer.data(), kWidth); });
}

// The same row protocol with a chosen kernel, to compare them.
void BM_Kernel(benchmark::State& state) {
    const auto kernel = static_cast<PixelKernel>(state.range(0));
    const auto mode = static_cast<ExtractMode>(state.range(1));
    if (!PixelKernelSupported(kernel)) {
        state.SkipWithError("not supported by this CPU");
        return;
    }
    state.SetLabel(std::string(kModes[mode].name) + ", " + PixelKernelName(kernel));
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
