// The image formats the host knows, in one table: each one's name, the
// extensions users meet, its signature, whether the host reads and writes
// it, what its outputs carry, its platform container and encoder options,
// and the walk of its structure. Everything else asks this table.
#ifndef QUARVELTON_HOST_FORMAT_IMAGE_FORMAT_H
#define QUARVELTON_HOST_FORMAT_IMAGE_FORMAT_H

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"
#include "host/format/metadata_writer.h"

enum class ImageFormat { Png, Jpeg, Tiff, Bmp, Gif };

// What an output in the format carries, as the host writes it. (Whether it
// keeps an alpha channel its encoder says, when it is asked for one.)
struct FormatHolds {
    bool icc, exif, orientation, resolution, palette;
};

// An option the platform's encoder is asked for, by its property name.
enum class OptionKind { None, Flag, Byte, Real };
struct EncoderOption {
    const wchar_t* name;
    OptionKind kind;
    float value;
};

// The platform's container identifier (a GUID's fields), kept as numbers so
// that the table needs no platform header.
struct ContainerId {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};

struct FormatInfo {
    ImageFormat format;
    const wchar_t* name;                 // "PNG"
    const wchar_t* extensions[5];        // lower case, the first the one outputs are named with; then null
    std::string_view signatures[4];      // the file's first bytes (any of them)
    bool readable, writable;
    FormatHolds holds;
    ContainerId container;
    EncoderOption options[2];
    void (*walk)(const ByteSource& file, WalkDepth depth, FileFacts* facts);
    const MetadataWriter* metadataWriter;  // null: the format's outputs take no metadata from the host
    // Written by the host's own encoder (png_writer.h), not the platform's:
    // rows deflated on every core. `container` and `options` then go unused.
    bool writtenByHost = false;
};

extern const FormatInfo kFormats[5];

const FormatInfo& InfoOf(ImageFormat format);

// By the file's first bytes; null when no format's signature is there.
const FormatInfo* FormatOfSignature(std::string_view head);

// By an extension with its dot (".JPG"), in any case; null for none.
const FormatInfo* FormatOfExtension(std::wstring_view extension);

// Where the extension of a path's last name begins (its last dot), or npos
// when that name has none.
size_t ExtensionStart(std::wstring_view path);

// The format a path's extension names (photo.png, PHOTO.JPG, ...); null for none.
const FormatInfo* FormatOfName(std::wstring_view path);

// ".png, .jpg, ..." for the formats read (or written).
std::wstring ExtensionList(bool written);
// "PNG, JPEG, ..." for the formats read (or written), the last after `lastJoin` (" and ", " or ").
std::wstring NameList(bool written, const wchar_t* lastJoin);

// What the file's bytes say of it, to `depth`; no format when its signature is none the host knows.
FileFacts WalkFile(const ByteSource& file, WalkDepth depth);

// What the platform's decoder is given in place of a whole file (its whole
// walk's `facts`) that it would refuse as it is: a BMP with the header it
// takes or its last row's padding, a GIF up to its last whole image with a
// trailer. Empty when the file goes to it as it is.
std::string DecoderInput(const ByteSource& file, const FileFacts& facts);

#endif
