// What both benchmarks share: an 8192 x 4096 image of random pixels (96 MiB,
// more than any cache here, as a 24-megapixel photograph's 72 MiB is), host
// row routines that copy rows between it and the row buffer, and the timing
// of a pass against one memcpy of the whole image, which then comes from
// memory as the pass's rows do.
//
// Each round times the memcpy, the host's row copies alone and the pass in
// turn, one run of each at a time (see VersusCopy).
#ifndef QUARVELTON_BENCH_ROWS_H
#define QUARVELTON_BENCH_ROWS_H

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "extract/extract_mode.h"
#include "plugin/filter_pass.h"
#include "plugin/quarvelton.h"

namespace bench {

constexpr int32_t kWidth = 8192, kHeight = 4096;
constexpr size_t kRowBytes = 3 * kWidth;

inline std::vector<uint8_t> Source, Result, Buffer;

inline void MakeImage() {
    if (!Source.empty()) return;
    Source.resize(kRowBytes * kHeight);
    Result.assign(kRowBytes * kHeight, 0);  // touched once, so no round pays for its first use
    Buffer.resize(kRowBytes + kRowBufferSpareBytes);
    std::mt19937 random(20261220);
    for (size_t i = 0; i < Source.size(); i += 4) {
        const uint32_t bits = random();
        memcpy(Source.data() + i, &bits, std::min<size_t>(4, Source.size() - i));
    }
}

// The CPU's own name for itself, for the figures.
inline std::string CpuName() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned words[12] = {};
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            __get_cpuid(0x80000002 + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                        &words[4 * leaf + 3]);
        }
    }
    std::string name(reinterpret_cast<const char*>(words), sizeof words);
    name = name.c_str();
    name.erase(0, name.find_first_not_of(' '));
    if (name.empty()) name = "an x86 CPU";
    // The brand string alone names a product line ("AMD EPYC" is the first
    // Zen generation and Zen 4 alike): the vendor, family, model and
    // stepping tell the core.
    unsigned top = 0, vendor[4] = {}, signature = 0, unused = 0;
    if (__get_cpuid(0, &top, &vendor[0], &vendor[2], &vendor[1]) && top >= 1 &&
        __get_cpuid(1, &signature, &unused, &unused, &unused)) {
        const unsigned baseFamily = (signature >> 8) & 0xF, stepping = signature & 0xF;
        const unsigned family = baseFamily == 0xF ? baseFamily + ((signature >> 20) & 0xFF) : baseFamily;
        const unsigned model = (signature >> 4 & 0xF) |
                               (baseFamily == 0x6 || baseFamily == 0xF ? ((signature >> 16) & 0xF) << 4 : 0);
        name += " (" + std::string(reinterpret_cast<const char*>(vendor), 12) + ", family " + std::to_string(family) +
                ", model " + std::to_string(model) + ", stepping " + std::to_string(stepping) + ")";
    }
    return name;
#else
    return "this CPU";
#endif
}

inline int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(buffer, Source.data() + row * kRowBytes, kRowBytes);
    return 0;
}

inline int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(Result.data() + row * kRowBytes, buffer, kRowBytes);
    return 0;
}

inline void CopyImage() { memcpy(Result.data(), Source.data(), Source.size()); }

inline void HostRowsOnly() {
    for (int32_t row = 0; row < kHeight; ++row) {
        GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
        PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
    }
}

// The clock that times one run. Natively the CPU time of this thread, in
// nanoseconds, so that a loaded machine, which takes the CPU away, cannot
// lengthen a run. Wine's thread clock counts in 10 ms ticks, which a run of a
// few milliseconds falls between, so there it is the performance counter,
// and the medians below drop the runs the machine took the CPU away from.
inline double RunClock() {
#ifdef _WIN32
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
#else
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

template <typename F>
double RunSeconds(F run) {
    const double start = RunClock();
    run();
    return RunClock() - start;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    return values[half];
}

// The memcpy, the host's row copies alone and the pass, run in turn, a
// triple at a time, round after round. A shared machine's memory drifts
// over a run, faster and slower, and the copies are bound by it: the pass
// is compared with the copies run beside it, the median of each triple's
// difference, never the fastest of one against the fastest of the other
// taken at another moment.
struct VersusCopy {
    // At least this long a round, so that a round holds enough triples for
    // their median.
    static constexpr double kRoundSeconds = 0.25;
    std::vector<double> copies, hosts, passes;  // one of each a triple

    // One round; returns the median of its passes.
    template <typename F>
    double Round(F runPass) {
        std::vector<double> round;
        for (double spent = 0; spent < kRoundSeconds || round.size() < 3;) {
            copies.push_back(RunSeconds(CopyImage));
            hosts.push_back(RunSeconds(HostRowsOnly));
            passes.push_back(RunSeconds(runPass));
            round.push_back(passes.back());
            spent += copies.back() + hosts.back() + passes.back();
        }
        return Median(round);
    }

    double Copy() const { return Median(copies); }
    double Pass() const { return Median(passes); }
    // The pass net of the host's copies: the median of each triple's difference.
    double Net() const {
        std::vector<double> net(passes.size());
        for (size_t i = 0; i < passes.size(); ++i) net[i] = passes[i] - hosts[i];
        return Median(net);
    }
    // The pass net of the host's copies, as a ratio to one memcpy of the image.
    double Ratio() const { return Net() / Copy(); }
    // The same, as a ratio to the host's row copies: what the pass adds to them.
    double RatioToHost() const { return Net() / Median(hosts); }
    double PixelsPerSecond() const { return static_cast<double>(kWidth) * kHeight / Pass(); }
};

}  // namespace bench

#endif
