// The marker segments of a JPEG held in memory, from its start to its
// image data: where the tables, the frame header and the metadata lie.
#ifndef QUARVELTON_HOST_JPEG_SEGMENTS_H
#define QUARVELTON_HOST_JPEG_SEGMENTS_H

#include <stddef.h>

#include <string>

#include "host/byte_order.h"

// Calls `visit(marker, body, end)` for each segment with a length, in
// order, `body` and `end` its data's bounds in `bytes`, until the scan or the
// end of the image, a segment that runs past the bytes, or `visit` returning
// false. Markers without a length (SOI, RSTn, TEM) are stepped over.
template <typename Visit>
void ForEachJpegSegment(const std::string& bytes, Visit visit) {
    for (size_t at = 2; at + 4 <= bytes.size();) {
        if (ByteAt(bytes, at) != 0xFF) return;
        const int marker = static_cast<int>(ByteAt(bytes, at + 1));
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;
        const size_t length = ReadBigEndian(bytes, at + 2, 2);
        const size_t body = at + 4, end = at + 2 + length;
        if (length < 2 || end > bytes.size() || !visit(marker, body, end)) return;
        at = end;
    }
}

#endif
