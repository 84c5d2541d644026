/*
 * Builds the image of all 24-bit colours on the first call, keeps it for the calls after, and
 * finds where two byte vectors part.
 */
#include "tests/common/all_colours.h"

const std::vector<uint8_t>& AllColours() {
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(3u << 24);
        for (uint32_t colour = 0; colour < (1u << 24); ++colour) {
            bytes[3 * colour] = static_cast<uint8_t>(colour);
            bytes[3 * colour + 1] = static_cast<uint8_t>(colour >> 8);
            bytes[3 * colour + 2] = static_cast<uint8_t>(colour >> 16);
        }
        return bytes;
    }();
    return image;
}

size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // If one vector begins the other, this is the shorter one's length.
    return at;
}
