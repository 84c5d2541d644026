#include "host/format/bmp_format.h"

#include "host/format/byte_order.h"
#include "host/format/icc_profile.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40, kV4Header = 108, kV5Header = 124;
// Compressions: BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_JPEG, BI_PNG, BI_ALPHABITFIELDS.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;
constexpr uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED', a 124-byte header's colour space
constexpr uint32_t kLinkedProfile = 0x4C494E4B;    // 'LINK': a profile in a file elsewhere
constexpr uint32_t kSrgb = 0x73524742;             // 'sRGB'

bool KnownHeader(uint32_t size) {
    return size == kCoreHeader || size == kInfoHeader || size == 52 || size == 56 || size == kV4Header ||
           size == kV5Header;
}

uint64_t Magnitude(int32_t value) { return static_cast<uint64_t>(value < 0 ? -int64_t{value} : int64_t{value}); }

// Where the pixels may begin at the earliest: after the headers, the masks a
// 40-byte header's bit fields add, and the colour table (3 bytes an entry
// after OS/2's header, else 4; as many as the header says are used, at most
// 2^bits, or 2^bits for 8 bits or fewer when it says 0).
uint64_t HeadersEnd(const std::string& header, uint32_t headerBytes, uint32_t bits, uint32_t compression) {
    const bool core = headerBytes == kCoreHeader;
    uint64_t end = kFileHeaderBytes + uint64_t{headerBytes};
    if (headerBytes == kInfoHeader && compression == kBitfields) end += 12;
    if (headerBytes == kInfoHeader && compression == kAlphaBitfields) end += 16;
    const uint64_t used = core ? 0 : ReadLittleEndian(header, 46, 4);
    uint64_t entries = used;
    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        entries = used == 0 || used > most ? most : used;
    }
    return end + entries * (core ? 3 : 4);
}

// Walks an RLE8 or RLE4 stream from `at` as the decoder will: every run, run
// of literal pixels and delta inside the image, and rows to its height.
// Empty when every row comes from the file; else why not. The stream may end
// with end-of-bitmap, or at the file's end once every row is there.
std::wstring RleDamage(const ByteSource& file, uint64_t at, uint64_t width, uint64_t height, bool fourBits) {
    ByteCursor bytes(file);
    uint64_t x = 0, y = 0;  // the next pixel, y counting rows from the first stored
    auto rowsShort = [&] {
        const uint64_t rows = y + (x > 0 ? 1 : 0);
        return rows >= height ? std::wstring()
                              : L"its compressed pixels end after " + std::to_wstring(rows) + L" of its " +
                                    std::to_wstring(height) + L" rows";
    };
    auto pastRow = [&] { return L"its compressed pixels run past the end of row " + std::to_wstring(y + 1); };
    const std::wstring pastHeight = L"its compressed pixels hold more rows than its height of " + std::to_wstring(height);
    for (;;) {
        const int count = bytes.At(at), value = bytes.At(at + 1);
        if (count < 0) return rowsShort();
        if (value < 0) return L"it ends inside its compressed pixels";
        at += 2;
        if (count > 0) {  // `count` pixels of one value (two alternating for RLE4)
            if (y >= height) return pastHeight;
            if (x + count > width) return pastRow();
            x += count;
        } else if (value == 0) {  // end of line
            if (y >= height) return pastHeight;
            ++y;
            x = 0;
        } else if (value == 1) {  // end of bitmap
            return rowsShort();
        } else if (value == 2) {  // delta: the pixels skipped are the format's background
            const int right = bytes.At(at), up = bytes.At(at + 1);
            if (right < 0 || up < 0) return L"it ends inside its compressed pixels";
            at += 2;
            x += right;
            y += up;
            if (y > height || (y == height && x > 0)) return pastHeight;
            if (x > width) return pastRow();
        } else {  // `value` literal pixels, padded to a 16-bit boundary
            if (y >= height) return pastHeight;
            if (x + value > width) return pastRow();
            x += value;
            const uint64_t literal = fourBits ? (value + 1) / 2 : value;
            at += literal + (literal & 1);
            if (at > bytes.size()) return L"it ends inside its compressed pixels";
        }
    }
}

}  // namespace

void WalkBmp(const ByteSource& file, WalkDepth depth, FileFacts* facts) {
    const uint64_t size = file.Size();
    const std::string head = file.Read(0, kFileHeaderBytes + 4);
    const uint32_t headerBytes = ReadLittleEndian(head, 14, 4);
    if (head.size() < kFileHeaderBytes + 4) {
        facts->damage = L"it ends inside its header";
        return;
    }
    if (!KnownHeader(headerBytes)) return;  // another kind: the decoder says what it makes of it
    const std::string header = file.Read(0, kFileHeaderBytes + headerBytes);
    if (header.size() < kFileHeaderBytes + headerBytes) {
        facts->damage = L"it ends inside its header";
        return;
    }
    const bool core = headerBytes == kCoreHeader;
    const int32_t width = core ? static_cast<int32_t>(ReadLittleEndian(header, 18, 2))
                               : static_cast<int32_t>(ReadLittleEndian(header, 18, 4));
    const int32_t height = core ? static_cast<int32_t>(ReadLittleEndian(header, 20, 2))
                                : static_cast<int32_t>(ReadLittleEndian(header, 22, 4));
    facts->width = static_cast<uint32_t>(Magnitude(width) > 0xFFFFFFFFu ? 0xFFFFFFFFu : Magnitude(width));
    facts->height = static_cast<uint32_t>(Magnitude(height) > 0xFFFFFFFFu ? 0xFFFFFFFFu : Magnitude(height));
    facts->bmpHeaderForDecoder = headerBytes == 52 || headerBytes == 56;
    if (depth == WalkDepth::Size) return;
    const uint32_t bits = ReadLittleEndian(header, core ? 24 : 28, 2);
    const uint32_t compression = core ? kRgb : ReadLittleEndian(header, 30, 4);
    const uint32_t imageBytes = core ? 0 : ReadLittleEndian(header, 34, 4);
    const uint64_t pixelsAt = ReadLittleEndian(header, 10, 4);
    if (pixelsAt > size) {
        facts->damage = L"its pixels would begin past its end";
        return;
    }
    if (pixelsAt < HeadersEnd(header, headerBytes, bits, compression)) {
        facts->damage = L"its pixels would begin inside its headers or colour table";
        return;
    }
    if (compression == kRgb || compression == kBitfields || compression == kAlphaBitfields) {
        // Each row padded to a multiple of four bytes; the last row's padding
        // holds no pixel, so a file may end without it.
        const uint64_t stride = (Magnitude(width) * bits + 31) / 32 * 4;
        const uint64_t lastRow = (Magnitude(width) * bits + 7) / 8;
        if (facts->height > 0 && pixelsAt + stride * (Magnitude(height) - 1) + lastRow > size) {
            facts->damage = L"it ends before its last row";
            return;
        }
        const uint64_t end = pixelsAt + stride * Magnitude(height);
        facts->bmpPaddingForDecoder = end > size ? static_cast<uint32_t>(end - size) : 0;
    } else if ((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4)) {
        facts->damage = RleDamage(file, pixelsAt, Magnitude(width), Magnitude(height), compression == kRle4);
        if (!facts->damage.empty()) return;
    } else if (pixelsAt + imageBytes > size) {
        facts->damage = L"it ends before its image data does";
        return;
    }
    ImageMetadata& metadata = facts->metadata;
    if (!core) {
        const double x = ReadLittleEndian(header, 38, 4) * 0.0254, y = ReadLittleEndian(header, 42, 4) * 0.0254;
        if (x > 0 && y > 0) metadata.resolution = {x, y};
    }
    if (headerBytes == kV5Header && ReadLittleEndian(header, 70, 4) == kLinkedProfile) {
        metadata.unreadable.push_back(L"the ICC profile (it is linked to a file outside the image)");
    }
    if (headerBytes == kV5Header && ReadLittleEndian(header, 70, 4) == kEmbeddedProfile) {
        // Its offset counts from the information header's start.
        const uint64_t at = kFileHeaderBytes + uint64_t{ReadLittleEndian(header, 126, 4)};
        const uint32_t bytes = ReadLittleEndian(header, 130, 4);
        if (bytes <= kMostIccBytes && at + bytes <= size) {
            metadata.icc = file.Read(at, bytes);
        } else {
            metadata.unreadable.push_back(L"the ICC profile (it lies past the file's end)");
        }
    }
}

std::string BmpForDecoder(const ByteSource& file, const FileFacts& facts) {
    const std::string padding(facts.bmpPaddingForDecoder, '\0');
    if (!facts.bmpHeaderForDecoder) return file.Read(0, static_cast<uint32_t>(file.Size())) + padding;
    const std::string head = file.Read(0, kFileHeaderBytes + 56);
    const uint32_t headerBytes = ReadLittleEndian(head, 14, 4);
    const uint32_t grow = kV4Header - headerBytes;
    std::string header = head.substr(0, kFileHeaderBytes + kInfoHeader);
    header.replace(2, 4, LittleEndianBytes(static_cast<uint32_t>(file.Size() + grow + padding.size()), 4));
    header.replace(10, 4, LittleEndianBytes(ReadLittleEndian(head, 10, 4) + grow, 4));
    header.replace(14, 4, LittleEndianBytes(kV4Header, 4));
    // The masks as a 108-byte header holds them: red, green, blue, alpha.
    if (ReadLittleEndian(head, 30, 4) == kAlphaBitfields) header.replace(30, 4, LittleEndianBytes(kBitfields, 4));
    header += head.substr(kFileHeaderBytes + kInfoHeader, 12);
    header += headerBytes == 56 ? head.substr(kFileHeaderBytes + 52, 4) : std::string(4, '\0');
    header += LittleEndianBytes(kSrgb, 4) + std::string(36 + 12, '\0');  // endpoints and gammas unused for sRGB
    const uint64_t rest = kFileHeaderBytes + headerBytes;
    return header + file.Read(rest, static_cast<uint32_t>(file.Size() - rest)) + padding;
}
