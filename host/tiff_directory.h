// The first page's directory of a TIFF, as the host reads it itself: to see
// what an encoder really wrote, and an input's size before it is decoded.
#ifndef QUARVELTON_HOST_TIFF_DIRECTORY_H
#define QUARVELTON_HOST_TIFF_DIRECTORY_H

#include <stdint.h>

#include <functional>
#include <map>
#include <string>

// The file's bytes at `offset`, fewer at its end: a TIFF's directory may lie anywhere in it.
using ReadFileBytes = std::function<std::string(uint32_t offset, uint32_t count)>;

// The first page's tags whose value is one SHORT or LONG, by tag number
// (256 width, 257 length, 259 compression, ...); none when the file is not
// a TIFF.
std::map<uint32_t, uint32_t> FirstTiffDirectory(const ReadFileBytes& read);

#endif
