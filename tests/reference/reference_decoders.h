// What the reference decoders make of a file's bytes, in memory: libpng,
// libjpeg-turbo, libtiff and giflib (Debian's -dev packages, for the native
// tests and a fuzzer only). The host's walks are held to them: a file the
// walk calls whole must decode here, every row of its first image.
#ifndef QUARVELTON_TESTS_REFERENCE_REFERENCE_DECODERS_H
#define QUARVELTON_TESTS_REFERENCE_REFERENCE_DECODERS_H

#include <string>

struct ReferenceVerdict {
    // A PNG, JPEG, TIFF or GIF of a size decoded here (at most kMostReferencePixels)
    // and a kind the library reads (a TIFF codec it has).
    bool decoded = false;
    // Every row of the first image decoded, with no error and no truncation.
    bool whole = false;
    // The failure lies inside compressed image data (a zlib, Huffman or LZW
    // stream), which only decoding shows and the host leaves to the
    // platform's decoder: a difference that stays.
    bool insideCompressedData = false;
    // The decoder refused the file before it gave any row, for a header field
    // it does not take, and not for missing data: it says so itself, and no
    // row is made up, so this difference stays too.
    bool refused = false;
    std::string why;  // the library's message, for a failure
};

// Images larger than this are not decoded here (a fuzzer's header may claim gigapixels).
constexpr unsigned long kMostReferencePixels = 1ul << 22;

ReferenceVerdict DecodeWithReference(const std::string& bytes);

// Empty when the host's walk and the reference agree as they must: a file
// the walk calls whole decodes every row, but for the two differences that
// stay (above); else how they disagree.
std::string WalkDisagreement(const std::string& bytes);

#endif
