/*
 * Moves the ICC profile and the EXIF block between image containers, working on the whole file as
 * a string. ReadContainerMetadata picks ReadPng or ReadJpeg by signature and fills an
 * ImageMetadata; WriteContainerMetadata splices new chunks or segments into an encoded file near
 * its start. A profile stays in the form it was found in, compressed from a PNG or plain from a
 * JPEG, and that form decides how it can be written.
 */
#include "host/image_metadata.h"

#include <stdint.h>

#include "host/byte_order.h"
#include "host/jpeg_segments.h"

namespace {

const char kPngSignature[] = "\x89PNG\r\n\x1A\n";
const char kIccSignature[] = "ICC_PROFILE";  // and its terminator: 12 bytes
const char kExifSignature[] = "Exif\0";      // and a second 0: 6 bytes

// The CRC-32 that PNG uses, computed bit by bit without a table. 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The CRC covers the type and the data but not the length; a reader rejects or skips the chunk if
// it is computed over anything else.
std::string PngChunk(const std::string& type, const std::string& data) {
    return BigEndianBytes(static_cast<uint32_t>(data.size()), 4) + type + data + BigEndianBytes(Crc32(type + data), 4);
}

// A zlib stream of stored (uncompressed) blocks: what an iCCP chunk needs,
// without a compressor.
std::string StoredZlib(const std::string& data) {
    std::string out = "\x78\x01";
    size_t at = 0;
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
    // second flagged as last. Testing at the end gives empty data its one final block, without
    // which the stream would never close.
    do {
        const size_t size = data.size() - at < 65535 ? data.size() - at : 65535;
        const bool last = at + size == data.size();
        out += static_cast<char>(last ? 1 : 0);
        // The length, low byte first, then its complement, which inflaters compare with it.
        out += {static_cast<char>(size & 255), static_cast<char>(size >> 8), static_cast<char>(~size & 255),
                static_cast<char>((~size >> 8) & 255)};
        out += data.substr(at, size);
        at += size;
    } while (at < data.size());
    // Adler-32 of the uncompressed data, which closes a zlib stream. The sum a starts at 1, and
    // both are kept below the prime 65521, so each fits its 16 bits.
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return out + BigEndianBytes((b << 16) | a, 4);
}

void ReadPng(const std::string& file, ImageMetadata* metadata) {
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = ReadBigEndian(file, at, 4);
        // A chunk that runs past the end stops the walk; what earlier chunks gave is kept.
        if (at + 12 + length > file.size()) break;
        const std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, length);
        if (type == "iCCP") {
            const size_t zero = data.find('\0');
            // The name's terminator and the compression method byte lie between the name and the
            // stream, hence the 2.
            if (zero != std::string::npos && zero + 2 <= data.size()) {
                metadata->iccName = data.substr(0, zero);
                metadata->iccZlib = data.substr(zero + 2);
            }
        } else if (type == "eXIf") {
            metadata->exif = data;
        } else if (type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "tEXt" || type == "zTXt" ||
                   type == "iTXt" || type == "tIME") {
            metadata->others.push_back(std::wstring(type.begin(), type.end()));
        }
        if (type == "IEND") break;
        at += 12 + length;
    }
}

void ReadJpeg(const std::string& file, ImageMetadata* metadata) {
    std::string profile;
    ForEachJpegSegment(file, [&](int marker, size_t body, size_t end) {
        const std::string data = file.substr(body, end - body);
        if (marker == 0xE1 && data.compare(0, 6, std::string(kExifSignature, 6)) == 0) {
            metadata->exif = data.substr(6);
        } else if (marker == 0xE1) {
            metadata->others.push_back(L"XMP");
        } else if (marker == 0xE2 && data.compare(0, 12, std::string(kIccSignature, 12)) == 0 && data.size() > 14) {
            profile += data.substr(14);  // in the order of the segments, which writers keep
        } else if (marker == 0xFE) {
            metadata->others.push_back(L"comment");
        }
        return true;
    });
    metadata->iccProfile = profile;
}

// The length field counts its own two bytes, so data may hold at most 65533 bytes for it to fit 16
// bits; callers see to that.
std::string JpegSegment(int marker, const std::string& data) {
    const size_t length = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 255)} +
           data;
}

}  // namespace

ImageMetadata ReadContainerMetadata(const std::string& file) {
    ImageMetadata metadata;
    if (file.compare(0, 8, std::string(kPngSignature, 8)) == 0) {
        ReadPng(file, &metadata);
    } else if (file.size() > 3 && file.compare(0, 2, "\xFF\xD8") == 0) {
        ReadJpeg(file, &metadata);
    }
    return metadata;
}

void WriteContainerMetadata(std::string* file, const ImageMetadata& metadata, std::vector<std::wstring>* dropped) {
    if (file->compare(0, 8, std::string(kPngSignature, 8)) == 0 && file->size() > 33) {
        std::string chunks;
        // A profile from a PNG goes back under its own name with its stream untouched. One from a
        // JPEG has no name and is not compressed, so it gets a fixed name and is wrapped by
        // StoredZlib.
        if (!metadata.iccZlib.empty()) {
            chunks += PngChunk("iCCP", metadata.iccName + std::string(2, '\0') + metadata.iccZlib);
        } else if (!metadata.iccProfile.empty()) {
            chunks += PngChunk("iCCP", std::string("ICC profile") + std::string(2, '\0') + StoredZlib(metadata.iccProfile));
        }
        if (!metadata.exif.empty()) chunks += PngChunk("eXIf", metadata.exif);
        // This early place matters: iCCP must come before the palette and the image data.
        file->insert(33, chunks);  // after the signature and IHDR (8 + 25 bytes)
        return;
    }
    if (file->size() > 4 && file->compare(0, 2, "\xFF\xD8") == 0) {
        std::string segments;
        // The 8 is the 6-byte signature and the 2-byte length, so a block of up to 65527 bytes
        // fits.
        if (!metadata.exif.empty() && metadata.exif.size() + 8 <= 65535) {
            segments += JpegSegment(0xE1, std::string(kExifSignature, 6) + metadata.exif);
        } else if (!metadata.exif.empty()) {
            dropped->push_back(L"EXIF (too large for a JPEG segment)");
        }
        if (!metadata.iccZlib.empty()) dropped->push_back(L"the ICC profile (compressed in the PNG)");
        const std::string& profile = metadata.iccProfile;
        if (!profile.empty()) {
            // 65519 is 65535 less the length (2), the signature (12) and the number and count (2).
            // A profile of 100000 bytes gives 2 parts, of 65519 and 34481 bytes; numbering starts
            // at 1.
            const size_t part = 65519, parts = (profile.size() + part - 1) / part;
            for (size_t i = 0; i < parts && parts < 256; ++i) {
                segments += JpegSegment(0xE2, std::string(kIccSignature, 12) + static_cast<char>(i + 1) +
                                                  static_cast<char>(parts) + profile.substr(i * part, part));
            }
        }
        size_t at = 2;  // after SOI, and after the JFIF segment that must come first
        if (file->size() > 6 && ByteAt(*file, 2) == 0xFF && ByteAt(*file, 3) == 0xE0) {
            // APP0's length field is at 4 and counts itself, so the segment ends at 4 plus its
            // value: a length of 16 puts the insertion at 20.
            at = 4 + ReadBigEndian(*file, 4, 2);
        }
        file->insert(at, segments);
    }
}
