/*
 * Reads a TIFF's byte order mark, follows the header's offset to the first directory, and collects
 * its 12-byte entries into a map.
 */
#include "host/tiff_directory.h"

#include "host/byte_order.h"

std::map<uint32_t, uint32_t> FirstTiffDirectory(const ReadFileBytes& read) {
    std::map<uint32_t, uint32_t> tags;
    const std::string header = read(0, 8);
    if (header.size() < 8 || (header.compare(0, 2, "II") != 0 && header.compare(0, 2, "MM") != 0)) return tags;
    const bool little = header[0] == 'I';
    const auto number = [little](const std::string& bytes, size_t at, int size) {
        return little ? ReadLittleEndian(bytes, at, size) : ReadBigEndian(bytes, at, size);
    };
    const uint32_t ifd = number(header, 4, 4);
    const uint32_t count = number(read(ifd, 2), 0, 2);
    const std::string entries = read(ifd + 2, 12 * count);
    // A file that ends early yields fewer bytes than asked for; only entries wholly present are
    // read.
    for (uint32_t i = 0; i < count && 12 * (i + 1) <= entries.size(); ++i) {
        const uint32_t type = number(entries, 12 * i + 2, 2);
        if (type != 3 && type != 4) continue;  // SHORT or LONG
        // A SHORT fills the first two bytes of the four-byte value field, so a big-endian 3 read
        // as four bytes would give 196608.
        tags[number(entries, 12 * i, 2)] = number(entries, 12 * i + 8, type == 3 ? 2 : 4);
    }
    return tags;
}
