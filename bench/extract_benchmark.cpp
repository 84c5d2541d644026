// Times the pass against the floor of a pass that touches every byte: one
// memcpy of the image (see bench_rows.h). Reported per mode and kernel:
// pixels per second of the pass, "x_copy", the pass's time net of the host's
// row copies as a ratio to the memcpy, and "x_host", the same net time as a
// ratio to the host's row copies.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_rows.h"
#include "extract/pixel_kernels.h"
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
    state.counters["x_host"] = timing.RatioToHost();
}

void BM_ExtractRows(benchmark::State& state) {
    const auto mode = static_cast<ExtractMode>(state.range(0));
    state.SetLabel(std::string(kModes[mode].name) + ", " + BestKernelFor(ReadCpuFeatures()).name);
    TimeAgainstCopy(state, [mode] { ExtractRows(mode, &kSize, &putRowCell, &getRowCell, Buffer.data(), kWidth); });
}

// The same row protocol with a chosen kernel, to compare them.
void BM_Kernel(benchmark::State& state) {
    const PixelKernel& kernel = kPixelKernels[state.range(0)];
    const auto mode = static_cast<ExtractMode>(state.range(1));
    if (!kernel.supported(ReadCpuFeatures())) {
        state.SkipWithError((std::string("skipped: CPU lacks ") + kernel.needs).c_str());
        return;
    }
    state.SetLabel(std::string(kModes[mode].name) + ", " + kernel.name);
    TimeAgainstCopy(state, [&kernel, mode] {
        for (int32_t row = 0; row < kHeight; ++row) {
            GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
            kernel.run(mode, Buffer.data(), kWidth);
            PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
        }
    });
}

BENCHMARK(BM_ExtractRows)->DenseRange(0, kModeCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(kPixelKernelCount) - 1, 1),
                   benchmark::CreateDenseRange(0, kModeCount - 1, 1)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("cpu", CpuName());
    benchmark::AddCustomContext("image", std::to_string(kWidth) + " x " + std::to_string(kHeight) + " random pixels");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
