/*
 * Judges image files from a few raw bytes, without decoding them. SniffedFormat and DeclaredPixels
 * find the format themselves through FormatOfSignature, while WhyIncomplete goes by the format
 * name its caller passes. PNG chunks and JPEG segments are walked by their declared lengths, and
 * GIF and BMP fields are read at fixed offsets. Each public call opens the file anew, so no state
 * passes between them.
 */
#include "host/image_file_check.h"

#include <stdint.h>

#include <string>

#include "host/byte_order.h"
#include "host/file_bytes.h"
#include "host/tiff_directory.h"

namespace {

// PNG: chunk after chunk, each whole, up to IEND.
std::wstring PngIncomplete(const ReadableFile& file) {
    const uint64_t size = file.Size();
    bool imageData = false;
    // A chunk is 12 bytes (length, type, CRC) plus its data, so the walk always moves on. An IHDR
    // at 8 with 13 data bytes leads to 8 + 12 + 13 = 33. The 64-bit position keeps a huge declared
    // length from wrapping round.
    for (uint64_t at = 8; at + 12 <= size;) {
        const std::string header = file.Read(at, 8);
        if (header.size() < 8) break;
        const uint64_t next = at + 12 + ReadBigEndian(header, 0, 4);
        if (next > size) return L"it ends inside its " + std::wstring(header.begin() + 4, header.end()) + L" chunk";
        if (header.compare(4, 4, "IDAT") == 0) imageData = true;
        if (header.compare(4, 4, "IEND") == 0) return imageData ? L"" : L"it holds no image data";
        at = next;
    }
    return L"it ends before its IEND chunk";
}

// JPEG: the frame header's size, after whatever segments come first.
uint64_t JpegPixels(const ReadableFile& file) {
    const uint64_t size = file.Size();
    for (uint64_t at = 2; at + 4 <= size;) {
        // Nine bytes reach through a frame header's size: marker (2), length (2), sample precision
        // (1), height (2), width (2).
        const std::string marker = file.Read(at, 9);
        if (ByteAt(marker, 0) != 0xFF) return 0;
        const uint32_t kind = ByteAt(marker, 1);
        if (kind == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // C0 to CF are the frame headers, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding conditioning), which lie in the same range but hold no image size.
        const bool frame = kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
        if (frame) return uint64_t{ReadBigEndian(marker, 5, 2)} * ReadBigEndian(marker, 7, 2);
        if (kind == 0xDA || kind == 0xD9) return 0;  // image data before any frame header
        // The length counts its own two bytes but not the marker's two, hence the 2 added.
        at += 2 + ReadBigEndian(marker, 2, 2);
    }
    return 0;
}

// "PNG", "JPEG", ... by a file's first 8 bytes; empty for none of them.
std::wstring FormatOfSignature(const std::string& head) {
    if (head.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return L"PNG";
    if (head.compare(0, 3, "\xFF\xD8\xFF") == 0) return L"JPEG";
    if (head.compare(0, 4, "GIF8") == 0) return L"GIF";
    if (head.compare(0, 2, "BM") == 0) return L"BMP";
    // The length is given because these signatures hold a zero byte, at which a plain literal
    // would end.
    if (head.compare(0, 4, std::string("II*\0", 4)) == 0 || head.compare(0, 4, std::string("MM\0*", 4)) == 0) {
        return L"TIFF";
    }
    return L"";
}

}  // namespace

std::wstring SniffedFormat(const std::wstring& path) {
    const ReadableFile file(path);
    return file.Open() ? FormatOfSignature(file.Read(0, 8)) : L"";
}

// A file that cannot be opened, or a format with no branch here such as TIFF, also gives an empty
// answer: it means no fault was found, not that the file was proved whole.
std::wstring WhyIncomplete(const std::wstring& path, const std::wstring& format) {
    const ReadableFile file(path);
    if (!file.Open()) return L"";
    const uint64_t size = file.Size();
    if (format == L"PNG") return PngIncomplete(file);
    if (format == L"JPEG") {
        // Some writers pad after the end marker: look for it in the last bytes.
        const uint64_t from = size > 64 ? size - 64 : 0;
        const std::string tail = file.Read(from, static_cast<DWORD>(size - from));
        return tail.find("\xFF\xD9") == std::string::npos ? L"it has no end-of-image marker" : L"";
    }
    if (format == L"GIF") {
        const std::string last = size > 0 ? file.Read(size - 1, 1) : "";
        return last != ";" ? L"it has no trailer" : L"";
    }
    if (format == L"BMP") {
        // The 14-byte file header and the 40-byte info header, which hold the fields read below.
        const std::string header = file.Read(0, 54);
        if (header.size() < 54) return L"it ends inside its header";
        const uint32_t offset = ReadLittleEndian(header, 10, 4), imageBytes = ReadLittleEndian(header, 34, 4);
        const uint32_t compression = ReadLittleEndian(header, 30, 4);
        if (compression == 0 || compression == 3) {  // BI_RGB, BI_BITFIELDS: the size follows from the header
            const int32_t width = static_cast<int32_t>(ReadLittleEndian(header, 18, 4));
            const int32_t height = static_cast<int32_t>(ReadLittleEndian(header, 22, 4));
            const uint16_t bits = static_cast<uint16_t>(ReadLittleEndian(header, 28, 2));
            // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
            // words, so 16 bytes. A negative height marks rows stored top down, so its magnitude
            // counts; negating in 64 bits keeps the lowest 32-bit value from overflowing.
            const uint64_t stride = ((static_cast<uint64_t>(width < 0 ? -int64_t{width} : width) * bits + 31) / 32) * 4;
            const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
            if (uint64_t{offset} + stride * rows > size) return L"it ends before its last row";
        } else if (uint64_t{offset} + imageBytes > size) {
            return L"it ends before its image data does";
        }
    }
    return L"";
}

uint64_t DeclaredPixels(const std::wstring& path) {
    const ReadableFile file(path);
    if (!file.Open()) return 0;
    // 26 bytes are enough for the fixed fields below, the furthest being a BMP's height at 22 to
    // 25. JPEG and TIFF sizes lie at varying places and need further reads.
    const std::string header = file.Read(0, 26);
    const std::wstring format = FormatOfSignature(header);
    if (format == L"PNG") return uint64_t{ReadBigEndian(header, 16, 4)} * ReadBigEndian(header, 20, 4);
    if (format == L"GIF") return uint64_t{ReadLittleEndian(header, 6, 2)} * ReadLittleEndian(header, 8, 2);
    if (format == L"BMP") {
        const int32_t width = static_cast<int32_t>(ReadLittleEndian(header, 18, 4));
        const int32_t height = static_cast<int32_t>(ReadLittleEndian(header, 22, 4));
        return static_cast<uint64_t>(width < 0 ? -int64_t{width} : width) *
               static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
    }
    if (format == L"JPEG") return JpegPixels(file);
    if (format == L"TIFF") {
        std::map<uint32_t, uint32_t> tags =
            FirstTiffDirectory([&file](uint32_t offset, uint32_t count) { return file.Read(offset, count); });
        // Tags 256 and 257 are width and height. Indexing the map gives 0 for an absent tag, so
        // the product becomes the 0 that means unknown.
        return uint64_t{tags[256]} * tags[257];
    }
    return 0;
}
