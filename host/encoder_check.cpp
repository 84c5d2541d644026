/*
 * Works out from an image's own bytes how it was encoded. For JPEG, one walk over the segments
 * collects a quality estimate from the quantization table and the chroma sampling from the frame
 * header, and the result counts as read only when both turned up. For TIFF, the compression tag of
 * the first directory is looked up.
 */
#include "host/encoder_check.h"

#include <stdint.h>

#include "host/byte_order.h"
#include "host/jpeg_segments.h"

namespace {

// The luminance table the usual quality scale is defined on (ITU T.81,
// Annex K), in zig-zag order as a DQT segment holds it.
constexpr int kLuminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

// The quality whose scaled Annex K table is nearest to `table` (averaged scale).
int QualityOf(const int (&table)[64]) {
    // Inverts the usual scaling: a table equal to kLuminance averages 100 and gives 50, one of
    // half its values gives 75, one of double gives 25.
    double scale = 0;
    for (int i = 0; i < 64; ++i) scale += 100.0 * table[i] / kLuminance[i];
    scale /= 64;
    const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
    return quality < 1 ? 1 : quality > 100 ? 100 : static_cast<int>(quality + 0.5);
}

}  // namespace

JpegEncoding ReadJpegEncoding(const std::string& bytes) {
    JpegEncoding encoding;
    bool table = false, frame = false;
    ForEachJpegSegment(bytes, [&](int marker, size_t body, size_t end) {
        if (marker == 0xDB) {
            // One segment may hold several tables, each a precision and id byte followed by 64
            // values of one or two bytes.
            for (size_t t = body; t < end;) {
                const int precision = ByteAt(bytes, t) >> 4, id = ByteAt(bytes, t) & 15;
                int values[64];
                for (int i = 0; i < 64; ++i) {
                    values[i] = static_cast<int>(precision ? ReadBigEndian(bytes, t + 1 + 2 * i, 2) : ByteAt(bytes, t + 1 + i));
                }
                if (id == 0) {
                    encoding.quality = QualityOf(values);
                    table = true;
                }
                t += 1 + (precision ? 128 : 64);
            }
        } else if (marker >= 0xC0 && marker <= 0xC3) {
            const int components = ByteAt(bytes, body + 5);
            encoding.chromaFull = true;
            // With 4:2:0 this is 0x22 against 0x11 for chroma, so chromaFull turns false; a
            // single-component image keeps it true.
            const uint32_t luminance = ByteAt(bytes, body + 7);  // horizontal << 4 | vertical of the first component
            for (int c = 1; c < components; ++c) {
                if (ByteAt(bytes, body + 7 + 3 * c) != luminance) encoding.chromaFull = false;
            }
            frame = true;
        }
        return !(table && frame);
    });
    encoding.read = table && frame;
    return encoding;
}

int TiffCompression(const ReadFileBytes& read) {
    const std::map<uint32_t, uint32_t> tags = FirstTiffDirectory(read);
    const auto compression = tags.find(259);
    // 0 stands for an absent tag; uncompressed data is 1.
    return compression == tags.end() ? 0 : static_cast<int>(compression->second);
}
