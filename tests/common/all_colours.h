// Every one of the 2^24 colours once, and the comparison the exhaustive tests
// report with.
#ifndef QUARVELTON_ALL_COLOURS_H
#define QUARVELTON_ALL_COLOURS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

// A 4096 x 4096 image of blue, green, red bytes holding each colour once.
const std::vector<uint8_t>& AllColours();

// The index of the first byte where `a` and `b` differ; a.size() when none.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// "色抽出" in code page 932 and its terminator: the module's title, 7 bytes.
inline constexpr char kExpectedTitle[] = "\x90\x46\x92\x8A\x8F\x6F";

#endif
