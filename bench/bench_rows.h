// What both benchmarks share: an 8192 x 4096 image of random pixels (96 MiB,
// more than any cache here, as a 24-megapixel photograph's 72 MiB is), host
// row routines that copy rows between it and the row buffer, and the timing
// of a pass against one memcpy of the whole image, which then comes from
// memory as the pass's rows do.
//
// Each round times the memcpy, the host's row copies alone and the pass, back
// to back, in the CPU time of the thread that runs them (user and system), so
// that a loaded machine, which takes the CPU away between them, cannot make
// the pass look faster than its copies. The copy is bound by memory and the
// pass mostly by the CPU, so on a shared machine the two still drift apart
// over a run; interleaving them and taking the fastest of each keeps the
// ratio honest.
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

// The CPU time this thread has had, user and system, in seconds.
inline double ThreadSeconds() {
#ifdef _WIN32
    FILETIME created, ended, system, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &system, &user);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    };
    return (ticks(system) + ticks(user)) * 1e-7;
#else
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

// The thread CPU time of one run of `run`, from as many runs as take
// kLeastSeconds. Wine's thread clock counts in 10 ms ticks, which one run of
// a few milliseconds would fall between: three quarters of a second hold
// the tick's error to about 1%, which the pass's time net of the copies
// (a few milliseconds in the light modes) needs.
#ifdef _WIN32
constexpr double kLeastSeconds = 0.75;
#else
constexpr double kLeastSeconds = 0.25;
#endif

template <typename F>
double Seconds(F run) {
    const double start = ThreadSeconds();
    double now = start;
    int runs = 0;
    do {
        run();
        ++runs;
        now = ThreadSeconds();
    } while (now - start < kLeastSeconds);
    return (now - start) / runs;
}

// The fastest copy, host-only run and pass over the rounds so far.
struct VersusCopy {
    double copy = 1e9, host = 1e9, pass = 1e9;

    // One round; returns the pass's time.
    template <typename F>
    double Round(F runPass) {
        copy = std::min(copy, Seconds(CopyImage));
        host = std::min(host, Seconds(HostRowsOnly));
        const double seconds = Seconds(runPass);
        pass = std::min(pass, seconds);
        return seconds;
    }

    // The pass net of the host's copies, as a ratio to one memcpy of the image.
    double Ratio() const { return (pass - host) / copy; }
    // The same, as a ratio to the host's row copies: what the pass adds to them.
    double RatioToHost() const { return (pass - host) / host; }
    double PixelsPerSecond() const { return static_cast<double>(kWidth) * kHeight / pass; }
};

}  // namespace bench

#endif
