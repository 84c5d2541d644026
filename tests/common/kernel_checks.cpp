/*
 * Runs a kernel and the scalar reference on equal copies of the same bytes, mode by mode, and
 * returns text that names the first mismatch. Both checks stop there, and an empty string means
 * agreement.
 */
#include "tests/common/kernel_checks.h"

#include <vector>

#include "extract/extract_pixels.h"
#include "tests/common/all_colours.h"

std::string DifferenceOnEveryColour(KernelEntry run) {
    for (int mode = Red; mode <= Yellow; ++mode) {
        std::vector<uint8_t> expected = AllColours();
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), 1u << 24);
        std::vector<uint8_t> image = AllColours();
        // The reference converts all the pixels in one call, while the kernel gets 4096 rows of
        // 12288 bytes each, so row 1 starts at byte 12288.
        for (size_t row = 0; row < 4096; ++row) run(static_cast<ExtractMode>(mode), image.data() + row * 3 * 4096, 4096);
        const size_t at = FirstDifference(image, expected);
        if (at != image.size()) {
            return std::string("mode ") + kModes[mode].name + ": first difference at pixel " + std::to_string(at / 3);
        }
    }
    return "";
}

std::string DifferenceOnRowsOfAnyLength(KernelEntry run) {
    for (int mode = Red; mode <= Yellow; ++mode) {
        for (size_t count = 0; count <= 140; ++count) {
            std::vector<uint8_t> bytes(3 * count + 64);
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + count);
            std::vector<uint8_t> expected = bytes;
            ExtractPixelsScalar(static_cast<ExtractMode>(mode), expected.data(), count);
            run(static_cast<ExtractMode>(mode), bytes.data(), count);
            // The 64 bytes past the row are compared as well, so a write beyond 3 * count fails
            // even when the pixels match.
            if (bytes != expected) return std::string("mode ") + kModes[mode].name + ", " + std::to_string(count) + " pixels";
        }
    }
    return "";
}
