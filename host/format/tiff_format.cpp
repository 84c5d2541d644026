#include "host/format/tiff_format.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/format/byte_order.h"
#include "host/format/icc_profile.h"

namespace {

enum Tag : uint16_t {
    kWidth = 256, kHeight = 257, kBitsPerSample = 258, kCompression = 259, kStripOffsets = 273,
    kPhotometric = 262, kOrientation = 274, kSamplesPerPixel = 277, kRowsPerStrip = 278, kStripByteCounts = 279, kXResolution = 282,
    kYResolution = 283, kPlanarConfiguration = 284, kResolutionUnit = 296, kTileWidth = 322, kTileLength = 323,
    kTileOffsets = 324, kTileByteCounts = 325, kXmp = 700, kIptc = 33723, kExifDirectory = 34665, kIcc = 34675,
};

constexpr uint32_t kUncompressed = 1, kSeparatePlanes = 2;

// More pages than this are not counted further.
constexpr uint32_t kMostPagesCounted = 4096;

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint64_t valueAt;  // where its values lie in the file: in the entry, or at its offset
};

struct Directory {
    bool little = true;
    std::map<uint16_t, Entry> entries;
    uint64_t at = 0;    // where it lies
    uint32_t count = 0; // its entries as written (a tag written twice counts twice)
    uint64_t next = 0;  // the next directory's offset; 0 for none
};

uint32_t TypeBytes(uint16_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
        case 3: case 8: return 2;                  // SHORT, SSHORT
        case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
        case 5: case 10: case 12: return 8;        // RATIONAL, SRATIONAL, DOUBLE
        default: return 0;
    }
}

// How many bytes the entry's values take.
uint64_t ValueBytes(const Entry& entry) { return uint64_t{TypeBytes(entry.type)} * entry.count; }

// A number in the file's byte order.
std::string NumberBytes(bool little, uint32_t value, int size) {
    return little ? LittleEndianBytes(value, size) : BigEndianBytes(value, size);
}

struct Reader {
    const ByteSource& file;
    bool little;
    uint32_t Number(const std::string& bytes, size_t at, int size) const {
        return little ? ReadLittleEndian(bytes, at, size) : ReadBigEndian(bytes, at, size);
    }
};

// The header's byte order and first directory's offset; false when it is not a TIFF header.
bool ReadHeader(const ByteSource& file, bool* little, uint32_t* first) {
    const std::string header = file.Read(0, 8);
    if (header.size() < 8 || (header.compare(0, 2, "II") != 0 && header.compare(0, 2, "MM") != 0)) return false;
    *little = header[0] == 'I';
    const Reader reader{file, *little};
    if (reader.Number(header, 2, 2) != 42) return false;
    *first = reader.Number(header, 4, 4);
    return true;
}

// The directory at `at`; false with *damage when it does not lie whole in the file.
bool ReadDirectory(const ByteSource& file, bool little, uint64_t at, Directory* directory, std::wstring* damage) {
    const Reader reader{file, little};
    const uint64_t size = file.Size();
    if (at < 8) {
        *damage = L"a directory's offset is out of range";
        return false;
    }
    if (at + 2 > size) {
        *damage = L"it ends before a directory";
        return false;
    }
    const uint32_t count = reader.Number(file.Read(at, 2), 0, 2);
    if (at + 2 + uint64_t{12} * count + 4 > size) {
        *damage = L"it ends inside a directory";
        return false;
    }
    const std::string entries = file.Read(at + 2, 12 * count + 4);
    directory->little = little;
    directory->at = at;
    directory->count = count;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.tag = static_cast<uint16_t>(reader.Number(entries, 12 * i, 2));
        entry.type = static_cast<uint16_t>(reader.Number(entries, 12 * i + 2, 2));
        entry.count = reader.Number(entries, 12 * i + 4, 4);
        entry.valueAt = ValueBytes(entry) <= 4 ? at + 2 + 12 * i + 8 : reader.Number(entries, 12 * i + 8, 4);
        directory->entries.emplace(entry.tag, entry);
    }
    directory->next = reader.Number(entries, 12 * count, 4);
    return true;
}

// The first directory of a TIFF-structured file (a TIFF, an EXIF block);
// false when it has none that lies whole in it.
bool FirstDirectory(const ByteSource& file, Directory* directory) {
    bool little = true;
    uint32_t first = 0;
    std::wstring damage;
    return ReadHeader(file, &little, &first) && ReadDirectory(file, little, first, directory, &damage);
}

// Whether the entry's values lie whole in the file.
bool Within(const ByteSource& file, const Entry& entry) {
    return entry.valueAt + ValueBytes(entry) <= file.Size();
}

// The entry's BYTE, SHORT or LONG values, at most `most` of them; none when
// they do not lie in the file. Their signed kinds are read as decoders read
// them, as the same bytes unsigned.
std::vector<uint32_t> Values(const ByteSource& file, const Directory& directory, const Entry& entry, uint32_t most) {
    std::vector<uint32_t> values;
    const uint32_t size = TypeBytes(entry.type);
    const bool whole = entry.type == 1 || entry.type == 3 || entry.type == 4 || entry.type == 6 || entry.type == 8 ||
                       entry.type == 9;
    if (!whole || !Within(file, entry)) return values;
    const uint32_t count = std::min(entry.count, most);
    const std::string bytes = file.Read(entry.valueAt, count * size);
    const Reader reader{file, directory.little};
    for (uint32_t i = 0; i < count && (i + 1) * size <= bytes.size(); ++i) {
        values.push_back(reader.Number(bytes, i * size, static_cast<int>(size)));
    }
    return values;
}

// The first value of the tag, or `absent`.
uint32_t First(const ByteSource& file, const Directory& directory, uint16_t tag, uint32_t absent) {
    const auto entry = directory.entries.find(tag);
    if (entry == directory.entries.end()) return absent;
    const std::vector<uint32_t> values = Values(file, directory, entry->second, 1);
    return values.empty() ? absent : values[0];
}

double Rational(const ByteSource& file, const Directory& directory, uint16_t tag) {
    const auto entry = directory.entries.find(tag);
    if (entry == directory.entries.end() || entry->second.type != 5 || !Within(file, entry->second)) return 0;
    const std::string bytes = file.Read(entry->second.valueAt, 8);
    const Reader reader{file, directory.little};
    const uint32_t numerator = reader.Number(bytes, 0, 4), denominator = reader.Number(bytes, 4, 4);
    return denominator == 0 ? 0 : static_cast<double>(numerator) / denominator;
}

Resolution ResolutionOf(const ByteSource& file, const Directory& directory) {
    // ResolutionUnit: 1 none (an aspect ratio), 2 the inch (the default), 3 the centimetre.
    const uint32_t unit = First(file, directory, kResolutionUnit, 2);
    const double x = Rational(file, directory, kXResolution), y = Rational(file, directory, kYResolution);
    if (x <= 0 || y <= 0 || unit < 1 || unit > 3) return {};
    using Unit = Resolution::Unit;
    return unit == 2 ? Resolution{x, y} : unit == 3 ? Resolution{x * 2.54, y * 2.54, Unit::Centimetre}
                                                    : Resolution{x, y, Unit::None};
}

uint64_t DivideUp(uint64_t value, uint64_t by) { return by == 0 ? 0 : (value + by - 1) / by; }

// a x b, at most 2^64 - 1.
uint64_t Times(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// How the image data is cut: strips or tiles, how many the size needs, and
// the rows and bytes a row each holds when uncompressed.
struct Pieces {
    bool tiled = false;
    uint64_t needed = 0;             // pieces the image's size needs, every plane's
    uint64_t across = 1, down = 1;   // pieces a plane has across and down
    uint64_t pieceWidth = 0, pieceRows = 0;
    uint64_t bitsPerPixel = 0;       // of one plane
};

Pieces PiecesOf(const ByteSource& file, const Directory& directory) {
    Pieces pieces;
    pieces.tiled = directory.entries.count(kTileOffsets) != 0;
    const uint64_t width = First(file, directory, kWidth, 0), height = First(file, directory, kHeight, 0);
    // SamplesPerPixel is a SHORT: a larger value is no TIFF's, and counts as its most.
    const uint64_t samples = std::clamp<uint32_t>(First(file, directory, kSamplesPerPixel, 1), 1, 65535);
    const bool separate = First(file, directory, kPlanarConfiguration, 1) == kSeparatePlanes;
    // Bits of each sample, as the decoder takes them however many (a SHORT each).
    uint64_t bits = 0;
    const auto bitsEntry = directory.entries.find(kBitsPerSample);
    const std::vector<uint32_t> each = bitsEntry == directory.entries.end()
                                           ? std::vector<uint32_t>{}
                                           : Values(file, directory, bitsEntry->second, static_cast<uint32_t>(samples));
    const uint64_t counted = separate ? 1 : samples;
    for (uint64_t i = 0; i < counted && i < each.size(); ++i) bits += std::min<uint64_t>(each[i], 65535);
    if (counted > each.size()) bits += (counted - each.size()) * std::min<uint64_t>(each.empty() ? 1 : each.back(), 65535);
    pieces.bitsPerPixel = bits;
    if (pieces.tiled) {
        pieces.pieceWidth = First(file, directory, kTileWidth, 0);
        pieces.pieceRows = First(file, directory, kTileLength, 0);
        pieces.across = DivideUp(width, pieces.pieceWidth);
        pieces.down = DivideUp(height, pieces.pieceRows);
    } else {
        const uint64_t rows = First(file, directory, kRowsPerStrip, 0xFFFFFFFFu);
        pieces.pieceWidth = width;
        pieces.pieceRows = rows == 0 ? height : std::min(rows, height);
        pieces.down = DivideUp(height, pieces.pieceRows);
    }
    pieces.needed = Times(Times(pieces.across, pieces.down), separate ? samples : 1);
    return pieces;
}

// Empty when the strips or tiles cover the image and lie in the file (and,
// uncompressed, hold every row); else why not. The platform's decoder makes
// up the rows a file lacks, so a file without them is not whole.
std::wstring ImageDataDamage(const ByteSource& file, const Directory& directory) {
    const Pieces pieces = PiecesOf(file, directory);
    const wchar_t* const kind = pieces.tiled ? L"tile " : L"strip ";
    const auto offsets = directory.entries.find(pieces.tiled ? kTileOffsets : kStripOffsets);
    const auto counts = directory.entries.find(pieces.tiled ? kTileByteCounts : kStripByteCounts);
    if (offsets == directory.entries.end()) return L"it has no image data";
    if (!Within(file, offsets->second) || (counts != directory.entries.end() && !Within(file, counts->second))) {
        return L"a directory entry points past its end";
    }
    if (pieces.tiled && (pieces.pieceWidth == 0 || pieces.pieceRows == 0)) return L"its tiles have no size";
    // Each array lies in the file, so its length is bounded by the file's.
    const std::vector<uint32_t> at = Values(file, directory, offsets->second, offsets->second.count);
    if (at.size() < pieces.needed) {
        return L"it has " + std::to_wstring(at.size()) + L" " + (pieces.tiled ? L"tile" : L"strip") +
               (at.size() == 1 ? L"" : L"s") + L" where its size needs " + std::to_wstring(pieces.needed);
    }
    const bool uncompressed = First(file, directory, kCompression, kUncompressed) == kUncompressed;
    const uint64_t height = First(file, directory, kHeight, 0);
    const uint64_t rowBytes = DivideUp(Times(pieces.pieceWidth, pieces.bitsPerPixel), 8);
    // A strip holds its rows, the last one what is left of the height; a tile always its full size.
    const auto rowsOf = [&](size_t i) {
        const uint64_t down = i / pieces.across % pieces.down;
        return pieces.tiled ? pieces.pieceRows : std::min(pieces.pieceRows, height - down * pieces.pieceRows);
    };
    const auto which = [&](size_t i) { return kind + std::to_wstring(i + 1) + L" of " + std::to_wstring(at.size()); };
    if (counts == directory.entries.end()) {
        // Sizes not given: decoders reckon an uncompressed piece's from its
        // rows, and read a compressed one to the file's end.
        for (size_t i = 0; i < at.size() && i < pieces.needed; ++i) {
            const uint64_t reckoned = uncompressed && rowBytes != 0 ? Times(rowsOf(i), rowBytes) : 1;
            if (at[i] >= file.Size() || reckoned > file.Size() - at[i]) {
                return L"it ends inside its image data (" + which(i) + L")";
            }
        }
        return L"";
    }
    const std::vector<uint32_t> bytes = Values(file, directory, counts->second, counts->second.count);
    if (at.size() != bytes.size()) return L"its image data's offsets and sizes disagree";
    for (size_t i = 0; i < at.size(); ++i) {
        if (uint64_t{at[i]} + bytes[i] > file.Size()) return L"it ends inside its image data (" + which(i) + L")";
        if (!uncompressed || i >= pieces.needed || rowBytes == 0) continue;
        const uint64_t rows = rowsOf(i);
        if (rows > bytes[i] / rowBytes) {
            return L"its " + which(i) + L" holds " + std::to_wstring(bytes[i]) + L" bytes where its rows need " +
                   std::to_wstring(Times(rows, rowBytes));
        }
    }
    return L"";
}

// Empty when every entry's values lie in the file; else which do not. The
// platform's decoder reads each entry's values into memory as declared, so
// one that claims more than the file holds must not reach it.
std::wstring EntryDamage(const ByteSource& file, const Directory& directory) {
    for (const auto& tagged : directory.entries) {
        if (!Within(file, tagged.second)) {
            return L"its tag " + std::to_wstring(tagged.first) + L" declares " +
                   std::to_wstring(ValueBytes(tagged.second)) +
                   L" bytes of values, past its end";
        }
        // Values lie after the 8-byte header, which says where the directory is.
        if (ValueBytes(tagged.second) > 4 && tagged.second.valueAt < 8) {
            return L"its tag " + std::to_wstring(tagged.first) + L"'s values lie inside its header";
        }
    }
    return L"";
}

// What the platform's decoder reads into memory beside the pixels: the
// first directory's values (those that lie in the file; the rest make it
// damaged) and its largest strip or tile, which it reads whole.
uint64_t DecoderBytes(const ByteSource& file, const Directory& directory) {
    uint64_t bytes = 0;
    for (const auto& tagged : directory.entries) {
        if (Within(file, tagged.second)) bytes += ValueBytes(tagged.second);
    }
    const bool tiled = directory.entries.count(kTileOffsets) != 0;
    const auto counts = directory.entries.find(tiled ? kTileByteCounts : kStripByteCounts);
    if (counts == directory.entries.end()) return bytes;
    uint64_t largest = 0;
    for (uint32_t count : Values(file, directory, counts->second, counts->second.count)) {
        largest = std::max<uint64_t>(largest, count);
    }
    return bytes + std::min(largest, file.Size());
}

// The pages, counted along the chain of directories (a loop counts once), to
// one more than kMostPagesCounted, which stands for more than that.
uint32_t PageCount(const ByteSource& file, const Directory& first) {
    std::set<uint64_t> seen{first.at};
    uint32_t pages = 1;
    for (uint64_t at = first.next; at != 0 && pages <= kMostPagesCounted && seen.insert(at).second; ++pages) {
        Directory next;
        std::wstring damage;
        if (!ReadDirectory(file, first.little, at, &next, &damage)) break;
        at = next.next;
    }
    return pages;
}

std::string Raw(const std::string& bytes, size_t at, size_t count) {
    return at < bytes.size() ? bytes.substr(at, count) : std::string();
}

// A directory entry's 12 bytes.
std::string EntryBytes(bool little, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    std::string value4;
    if (type == 3 && count == 1) {
        value4 = NumberBytes(little, value, 2) + std::string(2, '\0');  // a SHORT lies in the first two bytes
    } else {
        value4 = NumberBytes(little, value, 4);
    }
    return NumberBytes(little, tag, 2) + NumberBytes(little, type, 2) + NumberBytes(little, count, 4) + value4;
}

}  // namespace

namespace {

// The image data as the decoder meets it, in words: its compression where
// there is one, and the layouts and colour models decoders may lack.
std::wstring DataKind(const ByteSource& file, const Directory& directory) {
    std::wstring kind;
    const auto add = [&](const std::wstring& words) { kind += (kind.empty() ? L"" : L", ") + words; };
    const uint32_t compression = First(file, directory, kCompression, kUncompressed);
    if (compression != kUncompressed) add(L"compressed with " + TiffCompressionName(compression));
    if (First(file, directory, kPlanarConfiguration, 1) == kSeparatePlanes) add(L"in separate planes");
    switch (First(file, directory, kPhotometric, 2)) {
        case 5: add(L"in CMYK"); break;
        case 6: add(L"in YCbCr"); break;
        case 8: case 9: case 10: add(L"in CIE Lab"); break;
        default: break;
    }
    return kind;
}

}  // namespace

void WalkTiff(const ByteSource& file, WalkDepth depth, FileFacts* facts) {
    bool little = true;
    uint32_t first = 0;
    Directory directory;
    const std::string version = file.Read(0, 4);
    if (version == std::string("II+\0", 4) || version == std::string("MM\0+", 4)) {
        facts->unsupported = L"it is a BigTIFF (a TIFF of 64-bit offsets), which the platform's decoder cannot read";
        return;
    }
    if (!ReadHeader(file, &little, &first)) {
        facts->damage = L"its header is damaged";
        return;
    }
    if (!ReadDirectory(file, little, first, &directory, &facts->damage)) return;
    facts->width = First(file, directory, kWidth, 0);
    facts->height = First(file, directory, kHeight, 0);
    facts->compression = First(file, directory, kCompression, 1);
    facts->dataKind = DataKind(file, directory);
    facts->decoderBytes = DecoderBytes(file, directory);
    if (depth == WalkDepth::Size) return;
    facts->damage = ImageDataDamage(file, directory);
    if (facts->damage.empty()) facts->damage = EntryDamage(file, directory);
    if (!facts->damage.empty()) return;
    facts->frames = PageCount(file, directory);
    facts->framesCapped = facts->frames > kMostPagesCounted;
    if (facts->framesCapped) facts->frames = kMostPagesCounted;
    ImageMetadata& metadata = facts->metadata;
    const uint32_t orientation = First(file, directory, kOrientation, 0);
    if (orientation >= 1 && orientation <= 8) metadata.orientation = static_cast<uint16_t>(orientation);
    metadata.resolution = ResolutionOf(file, directory);
    const auto icc = directory.entries.find(kIcc);
    if (icc != directory.entries.end()) {
        if ((icc->second.type == 7 || icc->second.type == 1) && Within(file, icc->second) && icc->second.count <= kMostIccBytes) {
            metadata.icc = file.Read(icc->second.valueAt, icc->second.count);
        } else {
            metadata.unreadable.push_back(L"the ICC profile (its tag is damaged)");
        }
    }
    if (directory.entries.count(kExifDirectory) != 0) metadata.others.push_back(L"EXIF");
    if (directory.entries.count(kXmp) != 0) metadata.others.push_back(L"XMP");
    if (directory.entries.count(kIptc) != 0) metadata.others.push_back(L"IPTC");
}

namespace {

// The first directory anew at the end of the file, with its entries in tag
// order: the encoder's as they are (their values stay where they lie), the
// profile, the orientation and ResolutionUnit 1 (no absolute unit, where
// the input declared no resolution: the encoder always writes one) added
// or replaced; then the header pointed at it.
bool RewriteFirstDirectory(WritableFile* file, ImageMetadata* metadata, std::vector<std::wstring>* dropped) {
    // The resolution as the input declared it where the encoder's, in dots
    // per inch, says otherwise: in dots per centimetre, an aspect ratio only,
    // or none (1 : 1 with no unit, baseline TIFF's tags without an invented
    // resolution).
    const Resolution& resolution = metadata->resolution;
    const bool perCentimetre = resolution.Declared() && resolution.unit == Resolution::Unit::Centimetre;
    const bool ownUnit = !resolution.Declared() || perCentimetre;
    if (metadata->icc.empty() && metadata->orientation == 0 && !ownUnit) return true;
    Directory directory;
    const auto drop = [&](const wchar_t* why) {
        if (!metadata->icc.empty()) dropped->push_back(std::wstring(L"the ICC profile (") + why + L")");
        if (metadata->orientation != 0) dropped->push_back(std::wstring(L"the orientation (") + why + L")");
        metadata->icc.clear();
        metadata->orientation = 0;
    };
    if (!FirstDirectory(*file, &directory)) {
        drop(L"the encoder's TIFF directory cannot be read");
        return true;
    }
    const bool little = directory.little;
    std::map<uint16_t, std::string> entries;
    const std::string old = file->Read(directory.at + 2, 12 * directory.count);
    for (size_t i = 0; i < directory.count; ++i) {
        const std::string entry = Raw(old, 12 * i, 12);
        // A tag written twice: the first counts, as the walk reads it.
        entries.emplace(static_cast<uint16_t>(little ? ReadLittleEndian(entry, 0, 2) : ReadBigEndian(entry, 0, 2)), entry);
    }
    // Offsets are 32-bit: what would pass 4 GiB stays out.
    const uint64_t end = file->Size();
    const uint64_t listBytes = 2 + uint64_t{12} * (entries.size() + 5) + 4 + 2 + 16;
    if (end + metadata->icc.size() + listBytes > 0xFFFFFFFFu && !metadata->icc.empty()) {
        dropped->push_back(L"the ICC profile (the TIFF would pass 4 GiB)");
        metadata->icc.clear();
    }
    if (end + listBytes > 0xFFFFFFFFu) {
        drop(L"the TIFF would pass 4 GiB");
        return true;
    }
    std::string tail;
    const auto pad = [&] {
        if ((end + tail.size()) % 2 != 0) tail += '\0';  // values and directories begin on a word
    };
    if (metadata->orientation != 0) {
        entries[kOrientation] = EntryBytes(little, kOrientation, 3, 1, metadata->orientation);
    }
    if (ownUnit) {
        uint32_t x = 1, y = 1, each = 1;  // numerators over one denominator
        if (perCentimetre) {
            // Hundredths of a dot a centimetre, as far as 32 bits go.
            const auto hundredths = [](double dpi) {
                const double value = dpi / 2.54 * 100 + 0.5;
                return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
            };
            each = 100;
            x = hundredths(resolution.x);
            y = hundredths(resolution.y);
        } else if (resolution.AspectOnly()) {
            RatioTerms(resolution.x, resolution.y, 0x7FFFFFFF, &x, &y);
        }
        entries[kResolutionUnit] = EntryBytes(little, kResolutionUnit, 3, 1, perCentimetre ? 3 : 1);
        pad();
        entries[kXResolution] = EntryBytes(little, kXResolution, 5, 1, static_cast<uint32_t>(end + tail.size()));
        tail += NumberBytes(little, x, 4) + NumberBytes(little, each, 4);
        entries[kYResolution] = EntryBytes(little, kYResolution, 5, 1, static_cast<uint32_t>(end + tail.size()));
        tail += NumberBytes(little, y, 4) + NumberBytes(little, each, 4);
    }
    if (!metadata->icc.empty()) {
        pad();
        entries[kIcc] = EntryBytes(little, kIcc, 7, static_cast<uint32_t>(metadata->icc.size()),
                                   static_cast<uint32_t>(end + tail.size()));
        tail += metadata->icc;
    }
    pad();
    const uint32_t at = static_cast<uint32_t>(end + tail.size());
    tail += NumberBytes(little, static_cast<uint32_t>(entries.size()), 2);
    for (const auto& entry : entries) tail += entry.second;
    tail += NumberBytes(little, static_cast<uint32_t>(directory.next), 4);
    return file->Write(end, tail) && file->Write(4, NumberBytes(little, at, 4));
}

}  // namespace

const MetadataWriter kTiffMetadataWriter = {nullptr, nullptr, RewriteFirstDirectory};

std::wstring TiffCompressionName(uint32_t compression) {
    static const struct {
        uint32_t value;
        const wchar_t* name;
    } kNames[] = {{1, L"none"}, {2, L"CCITT RLE"}, {3, L"CCITT Group 3"}, {4, L"CCITT Group 4"}, {5, L"LZW"},
                  {6, L"old-style JPEG"}, {7, L"JPEG"}, {8, L"Deflate"}, {32773, L"PackBits"}, {32946, L"Deflate"},
                  {34712, L"JPEG 2000"}, {34925, L"LZMA"}, {50000, L"Zstandard"}, {50001, L"WebP"}};
    for (const auto& entry : kNames) {
        if (entry.value == compression) return std::wstring(entry.name) + L" (" + std::to_wstring(compression) + L")";
    }
    return L"compression " + std::to_wstring(compression);
}

Resolution ExifResolution(const std::string& exif) {
    const MemoryBytes bytes(exif);
    Directory directory;
    return FirstDirectory(bytes, &directory) ? ResolutionOf(bytes, directory) : Resolution{};
}

uint16_t ExifOrientation(const std::string& exif) {
    const MemoryBytes bytes(exif);
    Directory directory;
    if (!FirstDirectory(bytes, &directory)) return 0;
    const uint32_t orientation = First(bytes, directory, kOrientation, 0);
    return orientation >= 1 && orientation <= 8 ? static_cast<uint16_t>(orientation) : 0;
}

std::string ExifWithOrientation(uint16_t orientation) {
    return std::string("MM\0*", 4) + BigEndianBytes(8, 4) + BigEndianBytes(1, 2) +
           EntryBytes(false, kOrientation, 3, 1, orientation) + BigEndianBytes(0, 4);
}

namespace {

constexpr uint16_t kSubDirectories[] = {34665, 34853, 40965};  // EXIF, GPS, interoperability
constexpr uint16_t kThumbnailAt = 513, kThumbnailBytes = 514;

struct Range {
    uint64_t from, to;
};

// The byte ranges a directory, its values and (to a depth of four) the
// sub-directories it points to take; false when any of them does not lie
// whole in the block.
bool Ranges(const ByteSource& bytes, bool little, uint64_t at, int depth, std::set<uint64_t>* seen,
            std::vector<Range>* ranges) {
    Directory directory;
    std::wstring damage;
    if (!seen->insert(at).second) return true;
    if (!ReadDirectory(bytes, little, at, &directory, &damage)) return false;
    ranges->push_back({at, at + 2 + uint64_t{12} * directory.count + 4});
    for (const auto& [tag, entry] : directory.entries) {
        if (!Within(bytes, entry)) return false;
        if (ValueBytes(entry) > 4) ranges->push_back({entry.valueAt, entry.valueAt + ValueBytes(entry)});
        const bool sub = std::find(std::begin(kSubDirectories), std::end(kSubDirectories), tag) != std::end(kSubDirectories);
        if (sub && depth < 4) {
            const std::vector<uint32_t> offset = Values(bytes, directory, entry, 1);
            if (offset.empty() || !Ranges(bytes, little, offset[0], depth + 1, seen, ranges)) return false;
        }
    }
    return true;
}

// What the thumbnail's directory (IFD1) takes: itself, its values and the
// image it points to (a JPEG, or strips).
std::vector<Range> ThumbnailRanges(const ByteSource& bytes, bool little, uint64_t at) {
    std::vector<Range> ranges;
    Directory directory;
    std::wstring damage;
    if (!ReadDirectory(bytes, little, at, &directory, &damage)) return ranges;
    ranges.push_back({at, at + 2 + uint64_t{12} * directory.count + 4});
    for (const auto& [tag, entry] : directory.entries) {
        if (ValueBytes(entry) > 4 && Within(bytes, entry)) ranges.push_back({entry.valueAt, entry.valueAt + ValueBytes(entry)});
    }
    const auto add = [&](uint16_t atTag, uint16_t bytesTag) {
        const auto offsets = directory.entries.find(atTag), counts = directory.entries.find(bytesTag);
        if (offsets == directory.entries.end() || counts == directory.entries.end()) return;
        const std::vector<uint32_t> from = Values(bytes, directory, offsets->second, offsets->second.count);
        const std::vector<uint32_t> size = Values(bytes, directory, counts->second, counts->second.count);
        for (size_t i = 0; i < from.size() && i < size.size(); ++i) {
            ranges.push_back({from[i], std::min<uint64_t>(uint64_t{from[i]} + size[i], bytes.Size())});
        }
    };
    add(kThumbnailAt, kThumbnailBytes);
    add(kStripOffsets, kStripByteCounts);
    return ranges;
}

}  // namespace

std::wstring ExifDamage(const std::string& exif) {
    const MemoryBytes bytes(exif);
    bool little = true;
    uint32_t first = 0;
    std::set<uint64_t> seen;
    std::vector<Range> ranges;
    if (!ReadHeader(bytes, &little, &first)) return L"its header is damaged";
    if (!Ranges(bytes, little, first, 0, &seen, &ranges)) return L"a directory or its values lie past its end";
    return L"";
}

std::string ExifWithoutThumbnail(const std::string& exif, bool* had) {
    *had = false;
    const MemoryBytes bytes(exif);
    Directory directory;
    if (!FirstDirectory(bytes, &directory) || directory.next == 0) return exif;
    *had = true;
    std::set<uint64_t> seen;
    std::vector<Range> kept;
    Ranges(bytes, directory.little, directory.at, 0, &seen, &kept);
    std::string without = exif;
    without.replace(static_cast<size_t>(directory.at) + 2 + size_t{12} * directory.count, 4, std::string(4, '\0'));
    // Where the thumbnail lies after all that is kept, as encoders write it,
    // the block ends before it; else its bytes are cleared where they lie.
    uint64_t keptEnd = 8, thumbnailStart = exif.size();
    for (const Range& range : kept) keptEnd = std::max(keptEnd, range.to);
    const std::vector<Range> thumbnail = ThumbnailRanges(bytes, directory.little, directory.next);
    for (const Range& range : thumbnail) thumbnailStart = std::min(thumbnailStart, range.from);
    if (thumbnailStart >= keptEnd) return without.substr(0, static_cast<size_t>(std::min<uint64_t>(keptEnd, exif.size())));
    for (const Range& range : thumbnail) {
        for (uint64_t at = range.from; at < range.to && at < without.size(); ++at) {
            const bool keep = std::any_of(kept.begin(), kept.end(), [&](const Range& k) { return at >= k.from && at < k.to; });
            if (!keep) without[static_cast<size_t>(at)] = '\0';
        }
    }
    return without;
}
