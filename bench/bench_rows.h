// What both benchmarks share: a 4096 x 1024 image of random pixels, host row
// routines that copy rows between it and the row buffer, and the timing of a
// pass against one memcpy of the same rows.
//
// Each round times the memcpy, the host's row copies alone and the pass, back
// to back. The copy is bound by memory and the pass mostly by the CPU, so on a
// shared machine the two drift apart over a run; interleaving them and taking
// the fastest of each keeps the ratio honest.
#ifndef QUARVELTON_BENCH_ROWS_H
#define QUARVELTON_BENCH_ROWS_H

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "extract/extract_mode.h"
#include "plugin/filter_pass.h"
#include "plugin/quarvelton.h"

namespace bench {

constexpr int32_t kWidth = 4096, kHeight = 1024;
constexpr size_t kRowBytes = 3 * kWidth;

inline std::vector<uint8_t> Source, Result, Buffer;

inline void MakeImage() {
    if (!Source.empty()) return;
    Source.resize(kRowBytes * kHeight);
    Result.resize(kRowBytes * kHeight);
    Buffer.resize(kRowBytes + kRowBufferSpareBytes);
    std::mt19937 random(20261220);
    for (uint8_t& byte : Source) byte = static_cast<uint8_t>(random());
}

inline int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(buffer, Source.data() + row * kRowBytes, kRowBytes);
    return 0;
}

inline int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t, int32_t, void* buffer, int32_t) {
    memcpy(Result.data() + row * kRowBytes, buffer, kRowBytes);
    return 0;
}

inline void CopyRows() {
    for (int32_t row = 0; row < kHeight; ++row) {
        memcpy(Result.data() + row * kRowBytes, Source.data() + row * kRowBytes, kRowBytes);
    }
}

inline void HostRowsOnly() {
    for (int32_t row = 0; row < kHeight; ++row) {
        GetRow(row, 0, kWidth - 1, Buffer.data(), -1);
        PutRow(row, 0, kWidth - 1, Buffer.data(), -1);
    }
}

template <typename F>
double Seconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest copy, host-only run and pass over the rounds so far.
struct VersusCopy {
    double copy = 1e9, host = 1e9, pass = 1e9;

    // One round; returns the pass's time.
    template <typename F>
    double Round(F runPass) {
        copy = std::min(copy, Seconds(CopyRows));
        host = std::min(host, Seconds(HostRowsOnly));
        const double seconds = Seconds(runPass);
        pass = std::min(pass, seconds);
        return seconds;
    }

    // The pass net of the host's copies, as a ratio to the copy.
    double Ratio() const { return (pass - host) / copy; }
};

}  // namespace bench

#endif
