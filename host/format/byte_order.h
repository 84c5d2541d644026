// Numbers in the byte orders of the file formats the host reads and edits
// itself (PNG and JPEG big-endian, BMP little-endian, TIFF either). Reading
// past the end gives zero bytes, so a short file reads as nonsense, never
// out of bounds.
#ifndef QUARVELTON_HOST_FORMAT_BYTE_ORDER_H
#define QUARVELTON_HOST_FORMAT_BYTE_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

inline uint32_t ByteAt(const std::string& bytes, size_t at) {
    return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0u;
}

// The `size`-byte number at `at`, most significant byte first.
inline uint32_t ReadBigEndian(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | ByteAt(bytes, at + i);
    return value;
}

// The `size`-byte number at `at`, least significant byte first.
inline uint32_t ReadLittleEndian(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | ByteAt(bytes, at + i);
    return value;
}

// `value` as `size` bytes, most significant first.
inline std::string BigEndianBytes(uint32_t value, int size) {
    std::string text;
    for (int i = size - 1; i >= 0; --i) text += static_cast<char>(value >> (8 * i));
    return text;
}

// `value` as `size` bytes, least significant first.
inline std::string LittleEndianBytes(uint32_t value, int size) {
    std::string text;
    for (int i = 0; i < size; ++i) text += static_cast<char>(value >> (8 * i));
    return text;
}

#endif
