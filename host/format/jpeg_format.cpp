#include "host/format/jpeg_format.h"

#include <wchar.h>

#include <algorithm>
#include <map>
#include <vector>

#include "host/format/byte_order.h"
#include "host/format/icc_profile.h"
#include "host/format/tiff_format.h"

namespace {

constexpr char kIccSignature[] = "ICC_PROFILE";  // and its terminator: 12 bytes
constexpr char kExifSignature[] = "Exif\0";      // and a second 0: 6 bytes
constexpr size_t kIccPartBytes = 65519;          // a segment's 65535 less its length, signature and numbering

// Markers without a length: SOI, RSTn, TEM.
bool Standalone(int marker) { return marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

// Frame headers: SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool FrameHeader(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

std::wstring SegmentName(int marker) {
    if (FrameHeader(marker)) return L"frame header";
    if (marker >= 0xE0 && marker <= 0xEF) return L"APP" + std::to_wstring(marker - 0xE0) + L" segment";
    if (marker == 0xDA) return L"scan header";
    return L"marker segment";
}

// Calls `visit(marker, offset of its data, its data's length)` for each
// segment with a length, in order, from `at` until a scan's data begins
// (returns the offset after SOS) or EOI (returns the offset after it).
// Sets *damage and returns 0 where the structure breaks.
template <typename Visit>
uint64_t WalkSegments(ByteCursor& bytes, uint64_t at, Visit visit, std::wstring* damage, bool* ended) {
    *ended = false;
    for (;;) {
        const int first = bytes.At(at), marker = bytes.At(at + 1);
        if (first < 0 || marker < 0) {
            *damage = L"it ends before its image data";
            return 0;
        }
        if (first != 0xFF) {
            *damage = L"a marker is missing where a segment should begin";
            return 0;
        }
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8) {  // the file's own SOI came before this walk began
            *damage = L"it holds a second start-of-image marker";
            return 0;
        }
        if (Standalone(marker)) {
            at += 2;
            continue;
        }
        // 0x02-0xBF and the extensions' 0xF0-0xFD are reserved, DHP and EXP
        // are hierarchical coding's, which no decoder reads, and 0x00 only
        // stuffs a scan's data.
        if (marker < 0xC0 || marker == 0xDE || marker == 0xDF || (marker >= 0xF0 && marker <= 0xFD)) {
            wchar_t hex[8];
            swprintf(hex, 8, L"%02X", marker);
            *damage = std::wstring(L"it holds a marker of no known kind (0x") + hex + L")";
            return 0;
        }
        if (marker == 0xD9) {
            *ended = true;
            return at + 2;
        }
        const int high = bytes.At(at + 2), low = bytes.At(at + 3);
        if (high < 0 || low < 0) {
            *damage = L"it ends inside its " + SegmentName(marker);
            return 0;
        }
        const uint32_t length = static_cast<uint32_t>(high << 8 | low);
        if (length < 2) {
            *damage = L"its " + SegmentName(marker) + L"'s length is out of range";
            return 0;
        }
        if (at + 2 + length > bytes.size()) {
            *damage = L"it ends inside its " + SegmentName(marker);
            return 0;
        }
        if (!visit(marker, at + 4, length - 2)) return 0;
        at += 2 + length;
        if (marker == 0xDA) return at;
    }
}

// After a scan's first byte: the offset of the marker that ends its
// entropy-coded data (stuffed zeros and restart markers are part of it);
// the file's size when none does.
uint64_t EndOfScan(ByteCursor& bytes, uint64_t at) {
    for (;;) {
        at = bytes.Find(at, 0xFF);
        if (at >= bytes.size()) return bytes.size();
        uint64_t next = at + 1;
        int marker = bytes.At(next);
        while (marker == 0xFF) marker = bytes.At(++next);  // fill bytes
        if (marker < 0) return bytes.size();
        if (marker != 0x00 && !(marker >= 0xD0 && marker <= 0xD7)) return next - 1;
        at = next + 1;
    }
}

// An ICC profile in its numbered parts: whole only when every part from 1
// to the count is there once, whatever order the segments came in.
struct IccParts {
    std::map<int, std::string> parts;
    int count = 0;
    bool inconsistent = false;

    void Add(const std::string& data) {
        const int number = static_cast<uint8_t>(data[12]), of = static_cast<uint8_t>(data[13]);
        if (number == 0 || number > of || (count != 0 && of != count) || parts.count(number) != 0) inconsistent = true;
        count = of;
        parts[number] = data.substr(14);
    }
    void Into(ImageMetadata* metadata) const {
        if (count == 0) return;
        if (inconsistent || static_cast<int>(parts.size()) != count) {
            metadata->unreadable.push_back(L"the ICC profile (its " + std::to_wstring(count) +
                                           L" parts are not all there)");
            return;
        }
        for (const auto& part : parts) metadata->icc += part.second;
    }
};

void ReadJfifDensity(const std::string& data, Resolution* resolution) {
    // "JFIF\0", version (2), units (0 aspect only, 1 dots an inch, 2 a centimetre), x and y density.
    if (data.size() < 12 || data.compare(0, 5, "JFIF\0", 5) != 0) return;
    const int units = static_cast<int>(ByteAt(data, 7));
    const double x = ReadBigEndian(data, 8, 2), y = ReadBigEndian(data, 10, 2);
    if (x <= 0 || y <= 0 || units > 2) return;
    using Unit = Resolution::Unit;
    *resolution = units == 1 ? Resolution{x, y}
                 : units == 2 ? Resolution{x * 2.54, y * 2.54, Unit::Centimetre}
                              : Resolution{x, y, Unit::None};
}

std::string Segment(int marker, const std::string& data) {
    const size_t length = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 255)} +
           data;
}

// What the scans of a frame must keep to: each component the frame's, with
// its quantisation table defined, and in a sequential frame each component
// in one scan only (a decoder stops at a second).
struct FrameRules {
    unsigned defined = 0;                  // a bit for each quantisation table, 0-3
    std::vector<std::pair<int, int>> components;  // the frame's: identifier, table
    bool progressive = false;
    std::vector<int> scanned;              // the components the scans so far have held

    // A DQT segment's data: tables of 64 values, 8 or 16 bits each.
    bool Define(const std::string& data) {
        for (size_t at = 0; at < data.size();) {
            const int precision = ByteAt(data, at) >> 4, table = ByteAt(data, at) & 15;
            if (precision > 1 || table > 3) return false;
            at += 1 + 64 * (precision + 1);
            if (at > data.size()) return false;
            defined |= 1u << table;
        }
        return true;
    }
    // A DHT segment's data: tables of 16 code counts and their values, each
    // a prefix code (no code of all ones), a DC table's values at most 15.
    static bool HuffmanTablesWhole(const std::string& data) {
        for (size_t at = 0; at < data.size();) {
            const int kind = ByteAt(data, at) >> 4, table = ByteAt(data, at) & 15;
            if (kind > 1 || table > 3 || at + 17 > data.size()) return false;
            uint32_t total = 0, code = 0;
            bool begun = false;
            for (int length = 1; length <= 16; ++length) {
                const uint32_t count = ByteAt(data, at + length);
                total += count;
                code += count;
                begun = begun || count > 0;
                if (begun && code >= (1u << length)) return false;
                code <<= 1;
            }
            if (total > 256 || at + 17 + total > data.size()) return false;
            for (uint32_t i = 0; kind == 0 && i < total; ++i) {
                if (ByteAt(data, at + 17 + i) > 15) return false;
            }
            at += 17 + total;
        }
        return true;
    }
    // A DAC segment's data: pairs of a table (class 0 or 1, index up to 15)
    // and its conditioning, a DC table's low bound (its low four bits) no
    // more than its high.
    static bool ArithmeticConditioningWhole(const std::string& data) {
        if (data.size() % 2 != 0) return false;
        for (size_t at = 0; at < data.size(); at += 2) {
            const int table = ByteAt(data, at), value = ByteAt(data, at + 1);
            if (table > 0x1F) return false;
            if (table < 0x10 && (value & 15) > value >> 4) return false;
        }
        return true;
    }
    // A frame header's data: precision, height, width, components.
    bool Frame(int marker, const std::string& data) {
        progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        const size_t count = ByteAt(data, 5);
        if (count == 0 || data.size() < 6 + 3 * count) return false;
        for (size_t i = 0; i < count; ++i) {
            const int table = ByteAt(data, 6 + 3 * i + 2);
            if (table > 3) return false;
            components.emplace_back(ByteAt(data, 6 + 3 * i), table);
        }
        return true;
    }
    // A scan header's data: its components, each the frame's, each with its table defined.
    std::wstring ScanDamage(const std::string& data) {
        const size_t count = ByteAt(data, 0);
        if (count == 0 || data.size() < 1 + 2 * count + 3) return L"its scan header is damaged";
        for (size_t i = 0; i < count; ++i) {
            const int id = ByteAt(data, 1 + 2 * i);
            const auto component = std::find_if(components.begin(), components.end(),
                                                 [&](const auto& c) { return c.first == id; });
            if (component == components.end()) return L"a scan names a component its frame does not have";
            if (!(defined & (1u << component->second))) {
                return L"a scan needs quantisation table " + std::to_wstring(component->second) + L", which it does not define";
            }
            if (!progressive && std::find(scanned.begin(), scanned.end(), id) != scanned.end()) {
                return L"a scan repeats a component of its sequential image";
            }
            scanned.push_back(id);
        }
        return L"";
    }
};

// The luminance table the usual quality scale is defined on (ITU T.81,
// Annex K), in zig-zag order as a DQT segment holds it.
constexpr int kLuminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

// The quality whose scaled Annex K table is nearest to `table` (averaged scale).
int QualityOf(const int (&table)[64]) {
    double scale = 0;
    for (int i = 0; i < 64; ++i) scale += 100.0 * table[i] / kLuminance[i];
    scale /= 64;
    const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
    return quality < 1 ? 1 : quality > 100 ? 100 : static_cast<int>(quality + 0.5);
}

}  // namespace

void WalkJpeg(const ByteSource& file, WalkDepth depth, FileFacts* facts) {
    ByteCursor bytes(file);
    ImageMetadata& metadata = facts->metadata;
    IccParts icc;
    bool frame = false, jfifDensity = false, ended = false;
    FrameRules rules;
    const auto visit = [&](int marker, uint64_t at, uint32_t length) {
        if (FrameHeader(marker)) {
            if (length < 6) {
                facts->damage = L"its frame header is too short";
                return false;
            }
            if (frame && depth == WalkDepth::Whole) {  // one image, one frame: decoders stop at a second
                facts->damage = L"it holds a second frame header";
                return false;
            }
            if (!frame) {
                const std::string header = file.Read(at, length);
                facts->height = ReadBigEndian(header, 1, 2);
                facts->width = ReadBigEndian(header, 3, 2);
                if (!rules.Frame(marker, header)) {
                    facts->damage = L"its frame header is damaged";
                    return false;
                }
            }
            frame = true;
            return depth == WalkDepth::Whole;
        }
        if (depth == WalkDepth::Whole && marker == 0xDB && !rules.Define(file.Read(at, length))) {
            facts->damage = L"its quantisation tables are damaged";
            return false;
        }
        if (depth == WalkDepth::Whole && marker == 0xC4 && !FrameRules::HuffmanTablesWhole(file.Read(at, length))) {
            facts->damage = L"its Huffman tables are damaged";
            return false;
        }
        if (depth == WalkDepth::Whole && marker == 0xCC && !FrameRules::ArithmeticConditioningWhole(file.Read(at, length))) {
            facts->damage = L"its arithmetic coding conditions are damaged";
            return false;
        }
        if (depth == WalkDepth::Whole && marker == 0xDA && frame) {
            facts->damage = rules.ScanDamage(file.Read(at, length));
            if (!facts->damage.empty()) return false;
        }
        if (depth == WalkDepth::Size) return marker != 0xDA;  // no frame header before the image data
        if (marker == 0xDA && !frame) {
            facts->damage = L"its image data comes before its frame header";
            return false;
        }
        if (marker == 0xE0 && !jfifDensity) {
            const std::string data = file.Read(at, length);
            ReadJfifDensity(data, &metadata.resolution);
            jfifDensity = metadata.resolution.Declared();
        } else if (marker == 0xE1) {
            const std::string head = file.Read(at, 6);
            if (head == std::string(kExifSignature, 6) && metadata.exif.empty()) {
                metadata.exif = file.Read(at + 6, length - 6);
            } else if (head != std::string(kExifSignature, 6)) {
                metadata.others.push_back(L"XMP");
            }
        } else if (marker == 0xE2 && length > 14 && file.Read(at, 12) == std::string(kIccSignature, 12)) {
            icc.Add(file.Read(at, length));
        } else if (marker == 0xFE) {
            metadata.others.push_back(L"comment");
        }
        return true;
    };
    uint64_t at = 2;
    for (;;) {
        at = WalkSegments(bytes, at, visit, &facts->damage, &ended);
        if (at == 0) break;
        if (ended) {
            if (!frame) facts->damage = L"it ends before its image data";
            break;
        }
        at = EndOfScan(bytes, at);  // and on past the next tables, scans of a progressive file, or EOI
        if (at >= bytes.size()) {
            facts->damage = L"it ends inside its image data";
            break;
        }
    }
    if (depth == WalkDepth::Size) {
        facts->damage.clear();  // told only by the whole walk
        return;
    }
    icc.Into(&metadata);
    // A JFIF aspect ratio gives way to an EXIF resolution, where there is one.
    if (!jfifDensity && !metadata.exif.empty()) {
        const Resolution exif = ExifResolution(metadata.exif);
        if (exif.Declared()) metadata.resolution = exif;
    }
}

namespace {

// The EXIF block (APP1) and the profile (APP2, in numbered parts) as segments.
std::string JpegMetadataSegments(ImageMetadata* metadata, std::vector<std::wstring>* dropped) {
    std::string segments;
    if (!metadata->exif.empty() && metadata->exif.size() + 8 <= 65535) {
        segments += Segment(0xE1, std::string(kExifSignature, 6) + metadata->exif);
    } else if (!metadata->exif.empty()) {
        dropped->push_back(L"EXIF (too large for a JPEG segment)");
        metadata->exif.clear();
    }
    const std::string& profile = metadata->icc;
    const size_t parts = (profile.size() + kIccPartBytes - 1) / kIccPartBytes;
    if (parts > 255) {
        dropped->push_back(L"the ICC profile (too large for a JPEG)");
        metadata->icc.clear();
    } else {
        for (size_t i = 0; i < parts; ++i) {
            segments += Segment(0xE2, std::string(kIccSignature, 12) + static_cast<char>(i + 1) +
                                          static_cast<char>(parts) + profile.substr(i * kIccPartBytes, kIccPartBytes));
        }
    }
    return segments;
}

// After SOI, and after the JFIF segment that must come first.
SplicePoint AfterJfif(std::string_view head) {
    const std::string bytes(head.substr(0, 6));
    if ((bytes.size() >= 1 && ByteAt(bytes, 0) != 0xFF) || (bytes.size() >= 2 && ByteAt(bytes, 1) != 0xD8)) {
        return SplicePoint::Nowhere();
    }
    if (bytes.size() < 4) return SplicePoint::NeedMore();
    if (ByteAt(bytes, 2) != 0xFF || ByteAt(bytes, 3) != 0xE0) return SplicePoint::At(2);
    if (bytes.size() < 6) return SplicePoint::NeedMore();
    const uint64_t end = 4 + ReadBigEndian(bytes, 4, 2);
    return head.size() < end ? SplicePoint::NeedMore() : SplicePoint::At(end);
}

// The JFIF header's density as the input said it where the encoder says it
// otherwise: an aspect ratio only (units 0), or dots per centimetre (units
// 2). The encoder was given a resolution in dots per inch, so it wrote the
// header; its fields lie before the splice point.
bool KeepDensityUnit(WritableFile* file, ImageMetadata* metadata, std::vector<std::wstring>* dropped) {
    const Resolution& resolution = metadata->resolution;
    const bool perCentimetre = resolution.Declared() && resolution.unit == Resolution::Unit::Centimetre;
    if (!resolution.AspectOnly() && !perCentimetre) return true;
    const std::string head = file->Read(0, 18);
    if (head.size() < 18 || head.compare(0, 4, "\xFF\xD8\xFF\xE0", 4) != 0 || head.compare(6, 5, "JFIF\0", 5) != 0) {
        dropped->push_back(resolution.AspectOnly() ? L"the aspect ratio (the encoder wrote no JFIF header)"
                                                   : L"the resolution's unit (the encoder wrote no JFIF header)");
        return true;
    }
    uint32_t x = 0, y = 0;
    if (resolution.AspectOnly()) {
        RatioTerms(resolution.x, resolution.y, 65535, &x, &y);
    } else {
        const auto density = [](double dpi) {
            const double perCm = dpi / 2.54 + 0.5;
            return perCm < 1 ? 1u : perCm > 65535 ? 65535u : static_cast<uint32_t>(perCm);
        };
        x = density(resolution.x);
        y = density(resolution.y);
    }
    const char units = resolution.AspectOnly() ? 0 : 2;
    return file->Write(13, std::string(1, units) + BigEndianBytes(x, 2) + BigEndianBytes(y, 2));
}

}  // namespace

const MetadataWriter kJpegMetadataWriter = {JpegMetadataSegments, AfterJfif, KeepDensityUnit};

JpegEncoding ReadJpegEncoding(const ByteSource& file) {
    ByteCursor bytes(file);
    JpegEncoding encoding;
    bool table = false, frame = false, ended = false;
    std::wstring damage;
    WalkSegments(
        bytes, 2,
        [&](int marker, uint64_t at, uint32_t length) {
            const std::string data = file.Read(at, length);
            if (marker == 0xDB) {
                for (size_t t = 0; t < data.size();) {
                    const int precision = ByteAt(data, t) >> 4, id = ByteAt(data, t) & 15;
                    int values[64];
                    for (int i = 0; i < 64; ++i) {
                        values[i] = static_cast<int>(precision ? ReadBigEndian(data, t + 1 + 2 * i, 2) : ByteAt(data, t + 1 + i));
                    }
                    if (id == 0) {
                        encoding.quality = QualityOf(values);
                        table = true;
                    }
                    t += 1 + (precision ? 128 : 64);
                }
            } else if (FrameHeader(marker)) {
                const int components = static_cast<int>(ByteAt(data, 5));
                encoding.chromaFull = true;
                const uint32_t luminance = ByteAt(data, 7);  // horizontal << 4 | vertical of the first component
                for (int c = 1; c < components; ++c) {
                    if (ByteAt(data, 7 + 3 * c) != luminance) encoding.chromaFull = false;
                }
                frame = true;
            }
            return !(table && frame);
        },
        &damage, &ended);
    encoding.read = table && frame;
    return encoding;
}
