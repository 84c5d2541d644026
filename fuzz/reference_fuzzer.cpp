// The host's walks held to the reference decoders on any bytes: traps when
// the walk calls a file whole and the reference makes up rows for it (a
// file cut or broken outside its compressed data). A finding becomes a case
// in tests/reference/ and a seed here.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "tests/reference/reference_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WalkDisagreement(std::string(reinterpret_cast<const char*>(data), size)).empty()) __builtin_trap();
    return 0;
}
