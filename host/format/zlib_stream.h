// zlib streams, as a PNG holds its ICC profile: inflated to read the
// profile's colour space and to carry it into a JPEG, deflated to put a
// profile into a PNG.
#ifndef QUARVELTON_HOST_FORMAT_ZLIB_STREAM_H
#define QUARVELTON_HOST_FORMAT_ZLIB_STREAM_H

#include <stddef.h>

#include <string>
#include <string_view>

enum class Inflated { Whole, Damaged, TooLarge };

// The inflated bytes of `stream` into *out, when it is a whole zlib stream
// of at most `limit` bytes (a small chunk may claim gigabytes); else *out is
// empty, and the result says which.
Inflated Inflate(std::string_view stream, size_t limit, std::string* out);

// `data` as a zlib stream at the best compression.
std::string Deflate(std::string_view data);

#endif
