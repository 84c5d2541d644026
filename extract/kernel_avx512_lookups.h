// What the AVX-512 kernels' VectorOps give the ink arithmetic beyond the
// other kernels': reciprocals looked up 64 lanes at once, and the
// division's correction as one masked subtraction. Included by kernels
// built with -mavx512bw only.
#ifndef QUARVELTON_KERNEL_AVX512_LOOKUPS_H
#define QUARVELTON_KERNEL_AVX512_LOOKUPS_H

#include <immintrin.h>
#include <stdint.h>

namespace {

// The lanes of `table` (64 of them, from 64-byte-aligned memory) that the
// low six bits of each lane of `index` name: one vpermt2w.
inline __m512i LookUp64Lanes(const uint16_t* table, __m512i index) {
    return _mm512_permutex2var_epi16(_mm512_load_si512(table), index, _mm512_load_si512(table + 32));
}

// The same over 128 lanes, for indices up to 127: two lookups, the second
// taken where the index is 64 or above.
inline __m512i LookUp128Lanes(const uint16_t* table, __m512i index) {
    const __m512i low = LookUp64Lanes(table, index), high = LookUp64Lanes(table + 64, index);
    return _mm512_mask_mov_epi16(low, _mm512_cmpgt_epu16_mask(index, _mm512_set1_epi16(63)), high);
}

// x + 1 where a >= b (unsigned), x elsewhere: one compare into a mask, one masked subtraction of all-ones.
inline __m512i AddOneWhereAtLeastLanes(__m512i x, __m512i a, __m512i b) {
    return _mm512_mask_sub_epi16(x, _mm512_cmpge_epu16_mask(a, b), x, _mm512_set1_epi16(-1));
}

}  // namespace

#endif
