/*
 * Inflates and deflates whole zlib streams held in memory, Inflate through a fixed buffer under a
 * size limit and Deflate in one call.
 */
#include "host/format/zlib_stream.h"

#include <zlib.h>

Inflated Inflate(std::string_view stream, size_t limit, std::string* out) {
    z_stream z{};
    out->clear();
    if (inflateInit(&z) != Z_OK) return Inflated::Damaged;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    char buffer[1 << 14];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - z.avail_out;
        // Tested before the append, so *out never grows past the limit; a stream of exactly limit
        // bytes still passes.
        if (out->size() + produced > limit) {
            inflateEnd(&z);
            out->clear();
            return Inflated::TooLarge;
        }
        out->append(buffer, produced);
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream ends before its end
    }
    inflateEnd(&z);
    // What a broken stream gave before it failed is dropped, so the caller gets all of the data or
    // none.
    if (result != Z_STREAM_END) out->clear();
    return result == Z_STREAM_END ? Inflated::Whole : Inflated::Damaged;
}

std::string Deflate(std::string_view data) {
    // compressBound gives the worst case, so the buffer has room; compress2 then sets size to the
    // bytes it wrote.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return "";
    }
    out.resize(size);
    return out;
}
