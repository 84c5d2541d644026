#include "host/format/bmp_format.h"

#include "host/format/byte_order.h"
#include "host/format/icc_profile.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40, kV4Header = 108, kV5Header = 124;
// Compressions: BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_JPEG, BI_PNG, BI_ALPHABITFIELDS.
constexpr uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
constexpr uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED', a 124-byte header's colour space
constexpr uint32_t kSrgb = 0x73524742;             // 'sRGB'

bool KnownHeader(uint32_t size) {
    return size == kCoreHeader || size == kInfoHeader || size == 52 || size == 56 || size == kV4Header ||
           size == kV5Header;
}

uint64_t Magnitude(int32_t value) { return static_cast<uint64_t>(value < 0 ? -int64_t{value} : int64_t{value}); }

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
    if (compression == kRgb || compression == kBitfields || compression == kAlphaBitfields) {
        // Each row padded to a multiple of four bytes; the last row too.
        const uint64_t stride = (Magnitude(width) * bits + 31) / 32 * 4;
        if (pixelsAt + stride * Magnitude(height) > size) {
            facts->damage = L"it ends before its last row";
            return;
        }
    } else if (pixelsAt + imageBytes > size) {
        facts->damage = L"it ends before its image data does";
        return;
    }
    ImageMetadata& metadata = facts->metadata;
    if (!core) {
        const double x = ReadLittleEndian(header, 38, 4) * 0.0254, y = ReadLittleEndian(header, 42, 4) * 0.0254;
        if (x > 0 && y > 0) metadata.resolution = {x, y};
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

std::string BmpWithDecoderHeader(const ByteSource& file) {
    const std::string head = file.Read(0, kFileHeaderBytes + 56);
    const uint32_t headerBytes = ReadLittleEndian(head, 14, 4);
    if (headerBytes != 52 && headerBytes != 56) return file.Read(0, static_cast<uint32_t>(file.Size()));
    const uint32_t grow = kV4Header - headerBytes;
    std::string header = head.substr(0, kFileHeaderBytes + kInfoHeader);
    header.replace(2, 4, LittleEndianBytes(static_cast<uint32_t>(file.Size() + grow), 4));
    header.replace(10, 4, LittleEndianBytes(ReadLittleEndian(head, 10, 4) + grow, 4));
    header.replace(14, 4, LittleEndianBytes(kV4Header, 4));
    // The masks as a 108-byte header holds them: red, green, blue, alpha.
    if (ReadLittleEndian(head, 30, 4) == kAlphaBitfields) header.replace(30, 4, LittleEndianBytes(kBitfields, 4));
    header += head.substr(kFileHeaderBytes + kInfoHeader, 12);
    header += headerBytes == 56 ? head.substr(kFileHeaderBytes + 52, 4) : std::string(4, '\0');
    header += LittleEndianBytes(kSrgb, 4) + std::string(36 + 12, '\0');  // endpoints and gammas unused for sRGB
    const uint64_t rest = kFileHeaderBytes + headerBytes;
    return header + file.Read(rest, static_cast<uint32_t>(file.Size() - rest));
}
