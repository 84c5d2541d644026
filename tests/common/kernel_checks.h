// The checks every kernel is held to against the reference, for the kernel
// table's tests and for kernels built another way (the AVX-512 ones through
// SIMDe's portable intrinsics).
#ifndef QUARVELTON_TESTS_COMMON_KERNEL_CHECKS_H
#define QUARVELTON_TESTS_COMMON_KERNEL_CHECKS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "extract/extract_mode.h"

using KernelEntry = void (*)(ExtractMode mode, uint8_t* pixels, size_t count);

// Empty when `run` gives the reference's bytes on all 2^24 colours in every
// mode, rows of 4096 pixels; else the first mode and pixel that differ.
std::string DifferenceOnEveryColour(KernelEntry run);

// Empty when rows of every length from 0 to 140 pixels (around the kernels'
// steps of 16 to 64) come out as the reference's with the guard bytes after
// them untouched; else the first mode and length that differ.
std::string DifferenceOnRowsOfAnyLength(KernelEntry run);

#endif
