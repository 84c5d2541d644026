// The byte moves of the AVX-512 VBMI kernel: vpermt2b takes any of 128 bytes
// of two registers into any byte of a third, so a plane of 32 pixels comes
// out of their 96 bytes, already widened to 16-bit lanes, in one instruction,
// and three planes go back in two. Masked loads and stores take a row's last
// pixels the same way, touching no byte past them; whole steps use plain
// ones, as a load that overlaps an earlier masked store waits for it.
#ifndef QUARVELTON_KERNEL_MOVES_VBMI_H
#define QUARVELTON_KERNEL_MOVES_VBMI_H

#if !defined(__AVX512VBMI__) || !defined(__AVX512BW__)
#error "the vpermt2b byte moves need AVX-512 VBMI and BW: build this file with -mavx512vbmi -mavx512bw"
#endif
#define QUARVELTON_KERNEL_MOVES 1
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "extract/extract_mode.h"
#include "extract/kernel_byte_layout.h"

namespace {

struct alignas(64) ZmmBytes {
    uint8_t byte[64];
};

inline __m512i Load(const ZmmBytes& bytes) { return _mm512_load_si512(bytes.byte); }

// The first `count` bytes of 64 from `at` (all of them for 64 or more).
inline __mmask64 FirstBytes(size_t count) { return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1; }

inline __m512i LoadBytes(const uint8_t* at, size_t count) { return _mm512_maskz_loadu_epi8(FirstBytes(count), at); }

inline void StoreBytes(uint8_t* at, size_t count, __m512i bytes) {
    _mm512_mask_storeu_epi8(at, FirstBytes(count), bytes);
}

// ---- Ink modes: 32 pixels, 96 bytes, as two registers ----

struct Pixels32 {
    __m512i low, high;  // bytes 0..63 and 64..95 (zeros above, and past `count` pixels)
};

inline Pixels32 LoadPixels32(const uint8_t* bytes) {
    // Inserted into zeros, not zero-extended: gcc 12 warns of the
    // zero-extension's and the plain cast's undefined starts.
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64));
    return {_mm512_loadu_si512(bytes), _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), high, 0)};
}

inline Pixels32 LoadPixels32(const uint8_t* bytes, size_t count) {
    const size_t size = 3 * count;
    return {LoadBytes(bytes, size), size > 64 ? LoadBytes(bytes + 64, size - 64) : _mm512_setzero_si512()};
}

// Bytes 96..127 of the pair are always zero: the high byte of every lane
// comes from one of them, so no 64-bit mask is needed (32-bit code would
// build it in memory from two halves and wait for it at every step).
constexpr uint8_t kZeroByte = 96;

// Byte 2p: channel `channel` of pixel p; byte 2p + 1: zero.
constexpr ZmmBytes PlaneIndex(int channel) {
    ZmmBytes index{};
    for (int pixel = 0; pixel < 32; ++pixel) {
        index.byte[2 * pixel] = static_cast<uint8_t>(3 * pixel + channel);
        index.byte[2 * pixel + 1] = kZeroByte;
    }
    return index;
}

// Output byte i of register `part` from blue | green << 8 (first source) or red (second).
constexpr ZmmBytes JoinIndex(int part) {
    ZmmBytes index{};
    for (int i = 0; i < 64; ++i) {
        const int at = 64 * part + i, pixel = at / 3, channel = at % 3;
        if (at < 96) index.byte[i] = static_cast<uint8_t>(channel == 2 ? 64 + 2 * pixel : 2 * pixel + channel);
    }
    return index;
}

struct InkIndexTable {
    static constexpr ZmmBytes plane[3] = {PlaneIndex(0), PlaneIndex(1), PlaneIndex(2)};
    static constexpr ZmmBytes join[2] = {JoinIndex(0), JoinIndex(1)};
};

// Plane `channel` (0 blue, 1 green, 2 red) of the 32 pixels, a 16-bit lane each.
template <int channel>
inline __m512i Plane(const Pixels32& in) {
    return _mm512_permutex2var_epi8(in.low, Load(InkIndexTable::plane[channel]), in.high);
}

// Three planes of 16-bit lanes, each at most 255, back into 32 pixels, or
// into the first `count` where count < 32.
inline void StorePixels32(uint8_t* bytes, size_t count, __m512i blue, __m512i green, __m512i red) {
    const __m512i blueGreen = _mm512_or_si512(blue, _mm512_slli_epi16(green, 8));
    const __m512i low = _mm512_permutex2var_epi8(blueGreen, Load(InkIndexTable::join[0]), red);
    const __m512i high = _mm512_permutex2var_epi8(blueGreen, Load(InkIndexTable::join[1]), red);
    if (count >= 32) {
        _mm512_storeu_si512(bytes, low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 64), _mm512_maskz_extracti64x4_epi64(0xF, high, 0));
        return;
    }
    const size_t size = 3 * count;
    StoreBytes(bytes, size, low);
    if (size > 64) StoreBytes(bytes + 64, size - 64, high);
}

// ---- Light modes: 64 pixels, 192 bytes, three registers ----

// Output register `part` takes its bytes from a window of 128 bytes that
// starts at byte kWindow[part] of the group and holds every source byte.
constexpr int kWindow[3] = {0, 32, 64};

struct LightIndex {
    ZmmBytes index[3], fill[3];
};

constexpr LightIndex MakeLightIndex(ExtractMode mode) {
    LightIndex light{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 64; ++i) {
            const int from = LightSourceByte(mode, 64 * part + i);
            if (from < 0) {
                light.fill[part].byte[i] = 0xFF;
            } else {
                light.index[part].byte[i] = static_cast<uint8_t>(from - kWindow[part]);
            }
        }
    }
    return light;
}

template <ExtractMode mode>
struct LightIndexTable {
    static constexpr LightIndex light = MakeLightIndex(mode);
};

// A light mode on 64 pixels, or on the first `count` where count < 64.
template <ExtractMode mode>
__attribute__((always_inline)) inline void LightPixels64(uint8_t* bytes, size_t count) {
    const LightIndex& light = LightIndexTable<mode>::light;
    const bool whole = count >= 64;
    const size_t size = whole ? 192 : 3 * count;
    __m512i in[3];
    for (size_t part = 0; part < 3; ++part) {
        const uint8_t* at = bytes + 64 * part;
        in[part] = whole ? _mm512_loadu_si512(at) : size > 64 * part ? LoadBytes(at, size - 64 * part) : _mm512_setzero_si512();
    }
    // Bytes 32..95 and 96..159: the upper half of one register, the lower of
    // the next. (The zero-masked form: gcc 12 warns of the plain one's
    // undefined start.)
    const __m512i middle[2] = {_mm512_maskz_alignr_epi64(0xFF, in[1], in[0], 4),
                               _mm512_maskz_alignr_epi64(0xFF, in[2], in[1], 4)};
    const __m512i out[3] = {_mm512_permutex2var_epi8(in[0], Load(light.index[0]), in[1]),
                            _mm512_permutex2var_epi8(middle[0], Load(light.index[1]), middle[1]),
                            _mm512_permutex2var_epi8(in[1], Load(light.index[2]), in[2])};
    for (size_t part = 0; part < 3 && 64 * part < size; ++part) {
        const __m512i result = _mm512_or_si512(out[part], Load(light.fill[part]));
        if (whole) {
            _mm512_storeu_si512(bytes + 64 * part, result);
        } else {
            StoreBytes(bytes + 64 * part, size - 64 * part, result);
        }
    }
}

}  // namespace

#endif
