// zlib streams, as a PNG holds its ICC profile: inflated to read the
// profile's colour space and to carry it into a JPEG, deflated to put a
// profile into a PNG.
#ifndef QUARVELTON_HOST_FORMAT_ZLIB_STREAM_H
#define QUARVELTON_HOST_FORMAT_ZLIB_STREAM_H

#include <stddef.h>

#include <string>
#include <string_view>

// The inflated bytes of `stream` into *out; false when it is not a whole
// zlib stream or inflates to more than `limit` bytes (a small chunk may
// claim gigabytes).
bool Inflate(std::string_view stream, size_t limit, std::string* out);

// `data` as a zlib stream at the best compression.
std::string Deflate(std::string_view data);

#endif
