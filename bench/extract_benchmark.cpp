// Times the pass against the floor of a pass that touches every byte: one
// memcpy of the same row bytes. The image is 4096 x 1024 random pixels; the
// host's row routines copy rows between it and the row buffer.
//
// Reported per mode: pixels per second, and the pass's time net of the host's
// own row copies as a ratio to the memcpy ("x copy").
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "extract/extract_rows.h"
#include "extract/pixel_kernels.h"

namespace {

constexpr int32_t kWidth = 4096, kHeight = 1024;
constexpr size_t kRowBytes = 3 * kWidth;
const char* const kModeNames[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};

struct BenchImage {
    std::vector<uint8_t> source, result, buffer;
    BenchImage() : source(kRowBytes * kHeight), result(kRowBytes * kHeight), buffer(kRowBytes + 100) {
        std::mt19937 random(20261220);
        for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    }
};

BenchImage& Image() {
    static BenchImage image;
    return image;
}

int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(buffer, Image().source.data() + row * kRowBytes, kRowBytes);
    return 0;
}

int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(Image().result.data() + row * kRowBytes, buffer, kRowBytes);
    return 0;
}

const ImageSize kSize{kWidth, kHeight};
RowProc getRowCell = GetRow, putRowCell = PutRow;

void SetPixelRate(benchmark::State& state) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    BenchImage& image = Image();
    for (auto _ : state) {
        for (int32_t row = 0; row < kHeight; ++row) {
            memcpy(image.result.data() + row * kRowBytes, image.source.data() + row * kRowBytes, kRowBytes);
        }
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void BM_HostRowsOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (int32_t row = 0; row < kHeight; ++row) {
            GetRow(row, 0, kWidth - 1, Image().buffer.data(), -1);
            PutRow(row, 0, kWidth - 1, Image().buffer.data(), -1);
        }
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void BM_ExtractRows(benchmark::State& state) {
    const auto mode = static_cast<ExtractMode>(state.range(0));
    state.SetLabel(std::string(kModeNames[mode]) + ", " + PixelKernelName(SelectedPixelKernel()));
    for (auto _ : state) {
        ExtractRows(mode, &kSize, &putRowCell, &getRowCell, Image().buffer.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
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
    uint8_t* buffer = Image().buffer.data();
    for (auto _ : state) {
        for (int32_t row = 0; row < kHeight; ++row) {
            GetRow(row, 0, kWidth - 1, buffer, -1);
            ExtractPixelsWith(kernel, mode, buffer, kWidth);
            PutRow(row, 0, kWidth - 1, buffer, -1);
        }
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRowsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractRows)->DenseRange(Red, Yellow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})->Unit(benchmark::kMillisecond);

// Keeps each run's time so the summary can set it against the copy.
class SummaryReporter : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintSummary() const {
        const double copy = seconds_.at("BM_Memcpy"), host = seconds_.at("BM_HostRowsOnly");
        printf("\nPass time net of the host's row copies, as a ratio to one memcpy of the rows:\n");
        printf("%-8s %10s %10s %10s %14s\n", "mode", "scalar", "ssse3", "avx2", "ExtractRows");
        for (int mode = Red; mode <= Yellow; ++mode) {
            printf("%-8s", kModeNames[mode]);
            for (int kernel = 0; kernel < 3; ++kernel) {
                const auto found = seconds_.find("BM_Kernel/" + std::to_string(kernel) + "/" + std::to_string(mode));
                if (found == seconds_.end()) printf(" %10s", "-");
                else printf(" %9.2fx", (found->second - host) / copy);
            }
            printf(" %13.2fx\n", (seconds_.at("BM_ExtractRows/" + std::to_string(mode)) - host) / copy);
        }
    }

   private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
