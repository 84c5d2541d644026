// Image files made byte by byte, for the tests of the host's format walks:
// each builder writes the structure the format defines and nothing more, so
// a test can cut, lengthen or break any field of it.
#ifndef QUARVELTON_TESTS_COMMON_IMAGE_BYTES_H
#define QUARVELTON_TESTS_COMMON_IMAGE_BYTES_H

#include <stdint.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace image_bytes {

inline std::string Big(uint32_t value, int size) {
    std::string bytes;
    for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string Little(uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// A PNG chunk, with the CRC of its type and data.
inline std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string checked = type + data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(checked.data()), static_cast<uInt>(checked.size())));
    return Big(static_cast<uint32_t>(data.size()), 4) + checked + Big(crc, 4);
}

// A PNG of this size: IHDR, the chunks given, one IDAT, IEND.
inline std::string Png(uint32_t width, uint32_t height, const std::vector<std::pair<std::string, std::string>>& chunks = {}) {
    std::string file("\x89PNG\r\n\x1A\n", 8);
    file += PngChunk("IHDR", Big(width, 4) + Big(height, 4) + Bytes({8, 2, 0, 0, 0}));
    for (const auto& chunk : chunks) file += PngChunk(chunk.first, chunk.second);
    file += PngChunk("IDAT", std::string("\x78\x01\x01\x00\x00\xFF\xFF\x00\x00\x00\x01", 11));
    file += PngChunk("IEND", "");
    return file;
}

inline std::string JpegSegment(int marker, const std::string& data) {
    return Bytes({0xFF, marker}) + Big(static_cast<uint32_t>(data.size() + 2), 2) + data;
}

// A JPEG of this size in structure: SOI, JFIF, the segments given, a table,
// the frame header, a Huffman table, a scan whose data holds a stuffed byte
// and a restart marker, and EOI. Nothing is decodable.
inline std::string Jpeg(uint32_t width, uint32_t height, const std::vector<std::pair<int, std::string>>& segments = {},
                        const std::string& jfifDensity = Bytes({1, 0, 72, 0, 72})) {
    std::string file = Bytes({0xFF, 0xD8});
    file += JpegSegment(0xE0, std::string("JFIF\0", 5) + Bytes({1, 1}) + jfifDensity + Bytes({0, 0}));
    for (const auto& segment : segments) file += JpegSegment(segment.first, segment.second);
    file += JpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\x02'));
    file += JpegSegment(0xC0, Bytes({8}) + Big(height, 2) + Big(width, 2) + Bytes({1, 1, 0x11, 0}));
    file += JpegSegment(0xC4, std::string(1, '\0') + std::string(16, '\0'));
    file += JpegSegment(0xDA, Bytes({1, 1, 0, 0, 63, 0}));
    file += Bytes({0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78, 0x9A});
    file += Bytes({0xFF, 0xD9});
    return file;
}

// One TIFF directory entry, little-endian; `value` in the entry or an offset.
inline std::string TiffEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    const std::string inEntry = type == 3 && count == 1 ? Little(value, 2) + std::string(2, '\0') : Little(value, 4);
    return Little(tag, 2) + Little(type, 2) + Little(count, 4) + inEntry;
}

// A little-endian TIFF of one strip of `width` x `height` grey bytes: the
// header, the pixels at 8, then the directory with the entries given (in tag
// order, after those of the image) and `extra` bytes after it.
struct TiffTag {
    uint16_t tag, type;
    uint32_t count, value;
};
inline std::string Tiff(uint32_t width, uint32_t height, std::vector<TiffTag> tags = {}, const std::string& extra = "",
                        uint32_t compression = 1) {
    const uint32_t pixels = width * height;
    std::string file = std::string("II*\0", 4) + Little(8 + pixels + (pixels & 1), 4) + std::string(pixels, '\x80');
    if (pixels & 1) file += '\0';
    std::vector<TiffTag> all = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, compression},
                                {262, 3, 1, 1},     {273, 4, 1, 8},      {277, 3, 1, 1}, {279, 4, 1, pixels}};
    all.insert(all.end(), tags.begin(), tags.end());
    std::string directory = Little(static_cast<uint32_t>(all.size()), 2);
    for (const TiffTag& t : all) directory += TiffEntry(t.tag, t.type, t.count, t.value);
    return file + directory + Little(0, 4) + extra;
}
// Where the bytes after a Tiff()'s directory begin, for values that lie there.
inline uint32_t TiffExtraAt(uint32_t width, uint32_t height, size_t extraTags) {
    const uint32_t pixels = width * height;
    return 8 + pixels + (pixels & 1) + 2 + 12 * static_cast<uint32_t>(8 + extraTags) + 4;
}

// A 24-bit BMP with an information header of `headerBytes` (12, 40, 52, 56,
// 108 or 124) and rows padded to four bytes; `top-down` with a negative height.
inline std::string Bmp(int32_t width, int32_t height, uint32_t headerBytes = 40, uint32_t bits = 24) {
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    std::string header = Little(headerBytes, 4);
    if (headerBytes == 12) {
        header += Little(static_cast<uint32_t>(width), 2) + Little(static_cast<uint32_t>(height), 2) + Little(1, 2) +
                  Little(bits, 2);
    } else {
        header += Little(static_cast<uint32_t>(width), 4) + Little(static_cast<uint32_t>(height), 4) + Little(1, 2) +
                  Little(bits, 2) + Little(0, 4) + Little(stride * rows, 4) + Little(2835, 4) + Little(2835, 4) +
                  Little(0, 4) + Little(0, 4);
        header.resize(headerBytes, '\0');
    }
    const uint32_t pixelsAt = 14 + headerBytes;
    return std::string("BM") + Little(pixelsAt + stride * rows, 4) + Little(0, 4) + Little(pixelsAt, 4) + header +
           std::string(stride * rows, '\x40');
}

// A BMP compressed with RLE8 (or, with `bits` 4, RLE4): a 40-byte header, a
// colour table of two colours, and `stream` as its pixels.
inline std::string BmpRle(int32_t width, int32_t height, const std::string& stream, uint32_t bits = 8) {
    std::string header = Little(40, 4) + Little(static_cast<uint32_t>(width), 4) + Little(static_cast<uint32_t>(height), 4) +
                         Little(1, 2) + Little(bits, 2) + Little(bits == 8 ? 1 : 2, 4) +
                         Little(static_cast<uint32_t>(stream.size()), 4) + Little(2835, 4) + Little(2835, 4) +
                         Little(2, 4) + Little(0, 4);
    const std::string palette = Little(0, 4) + Little(0xFFFFFF, 4);
    const uint32_t pixelsAt = 14 + 40 + 8;
    return std::string("BM") + Little(pixelsAt + static_cast<uint32_t>(stream.size()), 4) + Little(0, 4) +
           Little(pixelsAt, 4) + header + palette + stream;
}

// A GIF89a of this logical screen with `frames` images of one pixel (a
// global colour table of two colours), then the trailer.
inline std::string Gif(uint32_t width, uint32_t height, int frames = 1) {
    std::string file = std::string("GIF89a") + Little(width, 2) + Little(height, 2) + Bytes({0x80, 0, 0});
    file += Bytes({0, 0, 0, 255, 255, 255});
    for (int i = 0; i < frames; ++i) {
        file += Bytes({0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // graphic control extension
        file += Bytes({0x2C}) + Little(0, 2) + Little(0, 2) + Little(1, 2) + Little(1, 2) + Bytes({0});
        file += Bytes({2, 2, 0x44, 0x01, 0});  // code size, one sub-block of two bytes, terminator
    }
    return file + ";";
}

// An ICC profile of `bytes` bytes (at least 128) for the colour space `space` ("RGB ", "CMYK", "GRAY").
inline std::string IccProfile(const std::string& space, size_t bytes = 600) {
    std::string profile = Big(static_cast<uint32_t>(bytes), 4) + "test" + Big(0x04300000, 4) + "mntr" + space +
                          "XYZ " + std::string(12, '\0') + "acsp";
    profile.resize(128, '\0');
    for (size_t i = profile.size(); i < bytes; ++i) profile += static_cast<char>(i * 7 + i / 251);
    return profile;
}

// The bytes of the thumbnail Exif() gives.
inline const std::string kExifThumbnail("\xFF\xD8thumbnail\xFF\xD9", 13);

// A big-endian EXIF block whose first directory holds `orientation` and,
// with `thumbnail`, a second directory after it that points to a JPEG
// thumbnail after itself, as cameras write them.
inline std::string Exif(uint16_t orientation, bool thumbnail = false) {
    std::string exif = std::string("MM\0*", 4) + Big(8, 4) + Big(1, 2) + Big(274, 2) + Big(3, 2) + Big(1, 4) +
                       Big(orientation, 2) + Big(0, 2);
    exif += Big(thumbnail ? 26 : 0, 4);
    if (thumbnail) {
        exif += Big(3, 2) + Big(259, 2) + Big(3, 2) + Big(1, 4) + Big(6, 2) + Big(0, 2) + Big(513, 2) + Big(4, 2) +
                Big(1, 4) + Big(26 + 2 + 36 + 4, 4) + Big(514, 2) + Big(4, 2) + Big(1, 4) +
                Big(static_cast<uint32_t>(kExifThumbnail.size()), 4) + Big(0, 4) + kExifThumbnail;
    }
    return exif;
}

}  // namespace image_bytes

#endif
