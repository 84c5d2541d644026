#include "host/format/png_format.h"

#include <zlib.h>

#include <algorithm>

#include "host/format/byte_order.h"
#include "host/format/icc_profile.h"
#include "host/format/zlib_stream.h"

namespace {

// The largest chunk the format allows (its length is at most 2^31 - 1).
constexpr uint64_t kMostChunkBytes = 0x7FFFFFFF;
// Metadata chunks larger than this are not read.
constexpr uint32_t kMostMetadataBytes = 16u << 20;

uint32_t Crc32(const std::string& bytes, uint32_t crc = 0) {
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Whether the chunk at `at`, of `length` data bytes, holds the CRC of its
// type and data (read a piece at a time: an IDAT may be most of the file).
bool CrcMatches(const ByteSource& file, uint64_t at, uint64_t length) {
    constexpr uint32_t kPiece = 1u << 20;
    uint32_t crc = 0;
    for (uint64_t done = 0; done < 4 + length;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kPiece, 4 + length - done));
        const std::string bytes = file.Read(at + 4 + done, piece);
        if (bytes.size() != piece) return false;
        crc = Crc32(bytes, crc);
        done += piece;
    }
    return ReadBigEndian(file.Read(at + 8 + length, 4), 0, 4) == crc;
}

void ReadIccp(const std::string& data, ImageMetadata* metadata) {
    // name, NUL, compression method 0, zlib stream
    const size_t zero = data.find('\0');
    if (zero == std::string::npos || zero + 2 > data.size() || data[zero + 1] != 0) {
        metadata->unreadable.push_back(L"the ICC profile (its iCCP chunk is damaged)");
        return;
    }
    std::string profile;
    const Inflated inflated = Inflate(std::string_view(data).substr(zero + 2), kMostIccBytes, &profile);
    if (inflated == Inflated::TooLarge) {
        metadata->unreadable.push_back(L"the ICC profile (it inflates to more than " + std::to_wstring(kMostIccBytes) +
                                       L" bytes, the most the host reads)");
        return;
    }
    if (inflated != Inflated::Whole) {
        metadata->unreadable.push_back(L"the ICC profile (its compressed data is damaged)");
        return;
    }
    metadata->icc = profile;
    metadata->iccPngName = data.substr(0, zero);
    metadata->iccPngZlib = data.substr(zero + 2);
}

void ReadPhys(const std::string& data, Resolution* resolution) {
    // Pixels a unit on each axis; unit 1 is the metre, 0 only an aspect ratio.
    if (data.size() != 9 || ByteAt(data, 8) > 1) return;
    const double x = ReadBigEndian(data, 0, 4), y = ReadBigEndian(data, 4, 4);
    if (x <= 0 || y <= 0) return;
    *resolution = ByteAt(data, 8) == 1 ? Resolution{x * 0.0254, y * 0.0254} : Resolution{x, y, Resolution::Unit::None};
}

}  // namespace

void WalkPng(const ByteSource& file, WalkDepth depth, FileFacts* facts) {
    const uint64_t size = file.Size();
    const std::string header = file.Read(8, 8 + 13);
    if (header.size() < 21) {
        facts->damage = L"it ends inside its header";
        return;
    }
    if (header.compare(4, 4, "IHDR") != 0 || ReadBigEndian(header, 0, 4) != 13) {
        facts->damage = L"it does not begin with its IHDR chunk";
        return;
    }
    facts->width = ReadBigEndian(header, 8, 4);
    facts->height = ReadBigEndian(header, 12, 4);
    if (depth == WalkDepth::Size) return;
    ImageMetadata& metadata = facts->metadata;
    bool imageData = false;
    for (uint64_t at = 8;;) {
        const std::string chunk = file.Read(at, 8);
        if (chunk.size() < 8) {
            facts->damage = L"it ends before its IEND chunk";
            return;
        }
        const uint64_t length = ReadBigEndian(chunk, 0, 4);
        const std::string type = chunk.substr(4, 4);
        std::wstring name;
        for (char c : type) name += static_cast<wchar_t>(c >= 0x20 && c < 0x7F ? c : L'?');
        // A chunk's type is four letters; anything else is a broken chunk, not an unknown one.
        const bool letters = std::all_of(type.begin(), type.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (!letters) {
            facts->damage = L"a chunk's type is not four letters (" + name + L")";
            return;
        }
        if (length > kMostChunkBytes) {
            facts->damage = L"its " + name + L" chunk's length is out of range";
            return;
        }
        const uint64_t next = at + 12 + length;
        if (next > size) {
            facts->damage = L"it ends inside its " + name + L" chunk";
            return;
        }
        const auto data = [&] { return file.Read(at + 8, static_cast<uint32_t>(length)); };
        const bool small = length <= kMostMetadataBytes;
        if (!CrcMatches(file, at, length)) {
            // A critical chunk (its type's first letter a capital) is the
            // image; an ancillary one is only dropped.
            if (!(type[0] & 0x20)) {
                facts->damage = L"its " + name + L" chunk is damaged (its CRC does not match)";
                return;
            }
            if (type == "iCCP" || type == "eXIf" || type == "pHYs") {
                metadata.unreadable.push_back(L"its " + name + L" chunk (its CRC does not match)");
            }
            at = next;
            continue;
        }
        if (type == "IDAT") {
            imageData = true;
        } else if (type == "IEND") {
            if (!imageData) facts->damage = L"it holds no image data";
            return;  // what follows IEND is not the image's
        } else if (type == "iCCP" && small) {
            ReadIccp(data(), &metadata);
        } else if (type == "eXIf" && small) {
            metadata.exif = data();
        } else if (type == "pHYs") {
            ReadPhys(data(), &metadata.resolution);
        } else if (type == "acTL" && length >= 4) {
            // An animated PNG: its frame count (the image data the first frame
            // or a picture beside the animation).
            const uint32_t frames = ReadBigEndian(file.Read(at + 8, 4), 0, 4);
            facts->frames = frames > 1 ? frames : 1;
        } else if (type == "iCCP" || type == "eXIf") {
            metadata.unreadable.push_back(L"its " + name + L" chunk (larger than 16 MiB)");
        } else if (type == "gAMA" || type == "cHRM" || type == "sRGB") {
            metadata.others.push_back(name);
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "tIME") {
            metadata.textAndTime.push_back(name);
        }
        at = next;
    }
}

namespace {

// The profile and the EXIF block as chunks.
std::string PngMetadataChunks(ImageMetadata* metadata, std::vector<std::wstring>* dropped) {
    std::string chunks;
    if (!metadata->iccPngZlib.empty()) {
        chunks += PngChunk("iCCP", metadata->iccPngName + std::string(2, '\0') + metadata->iccPngZlib);
    } else if (!metadata->icc.empty()) {
        const std::string zlib = Deflate(metadata->icc);
        if (zlib.empty()) {
            dropped->push_back(L"the ICC profile (it could not be compressed)");
            metadata->icc.clear();
        } else {
            chunks += PngChunk("iCCP", std::string("ICC profile") + std::string(2, '\0') + zlib);
        }
    }
    if (!metadata->exif.empty()) chunks += PngChunk("eXIf", metadata->exif);
    return chunks;
}

// After the signature and IHDR (8 + 25 bytes), where the chunks that say how
// to show the image data go.
SplicePoint AfterIhdr(std::string_view head) {
    constexpr size_t kIhdrEnd = 33;
    const size_t signature = sizeof kPngSignature - 1;
    if (head.substr(0, signature) != std::string_view(kPngSignature, signature).substr(0, head.size())) {
        return SplicePoint::Nowhere();
    }
    if (head.size() < kIhdrEnd) return SplicePoint::NeedMore();
    if (ReadBigEndian(std::string(head.substr(8, 4)), 0, 4) != 13 || head.substr(12, 4) != "IHDR") {
        return SplicePoint::Nowhere();
    }
    return SplicePoint::At(kIhdrEnd);
}

// An aspect ratio only, where the input declared one: the encoder was given
// a resolution, so it wrote a pHYs chunk, whose unit becomes 0 (none) and
// whose numbers the ratio's terms.
bool KeepAspectRatio(WritableFile* file, ImageMetadata* metadata, std::vector<std::wstring>* dropped) {
    if (!metadata->resolution.AspectOnly()) return true;
    for (uint64_t at = 8; at + 12 <= file->Size();) {
        const std::string head = file->Read(at, 8);
        const uint64_t length = ReadBigEndian(head, 0, 4);
        if (head.compare(4, 4, "pHYs") == 0 && length == 9) {
            uint32_t x = 0, y = 0;
            RatioTerms(metadata->resolution.x, metadata->resolution.y, 0x7FFFFFFF, &x, &y);
            const std::string data = BigEndianBytes(x, 4) + BigEndianBytes(y, 4) + std::string(1, '\0');
            return file->Write(at + 8, data + BigEndianBytes(Crc32("pHYs" + data), 4));
        }
        if (head.compare(4, 4, "IDAT") == 0 || head.compare(4, 4, "IEND") == 0) break;
        at += 12 + length;
    }
    dropped->push_back(L"the aspect ratio (the encoder wrote no pHYs chunk)");
    return true;
}

}  // namespace

const MetadataWriter kPngMetadataWriter = {PngMetadataChunks, AfterIhdr, KeepAspectRatio};

std::string PngChunk(const std::string& type, const std::string& data) {
    return BigEndianBytes(static_cast<uint32_t>(data.size()), 4) + type + data + BigEndianBytes(Crc32(type + data), 4);
}
