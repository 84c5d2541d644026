// Image files written by the reference libraries' own encoders, as other
// programs write them: real, decodable data, for the walks to be held to
// the reference decoders on them and on every cut and damaged copy.
#ifndef QUARVELTON_TESTS_REFERENCE_REFERENCE_FILES_H
#define QUARVELTON_TESTS_REFERENCE_REFERENCE_FILES_H

#include <stdint.h>

#include <string>

// 8-bit RGB, or indexed (a palette of 16); interlaced (Adam7) or not.
std::string EncodePng(uint32_t width, uint32_t height, bool indexed, bool interlaced);

// Baseline or progressive, with a restart interval of `restartRows` MCU rows (0 for none).
std::string EncodeJpeg(uint32_t width, uint32_t height, bool progressive, int restartRows);

// 8-bit RGB in strips of `rowsPerStrip` rows, or in 16 x 16 tiles; compressed
// as libtiff's COMPRESSION_* value says (none, LZW, Deflate, PackBits).
std::string EncodeTiff(uint32_t width, uint32_t height, uint16_t compression, uint32_t rowsPerStrip, bool tiled);

// `frames` images of this size, with a global palette of 16 colours.
std::string EncodeGif(uint32_t width, uint32_t height, int frames);

#endif
