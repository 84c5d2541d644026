// How the host puts an input's metadata into a format's container around
// what the platform's encoder writes, while it is written: a block of the
// format's own chunks or segments that goes in where the encoder's first
// bytes say (after a PNG's IHDR, after a JPEG's JFIF segment), and what is
// added once the encoder is done (a TIFF's first directory written anew).
#ifndef QUARVELTON_HOST_FORMAT_METADATA_WRITER_H
#define QUARVELTON_HOST_FORMAT_METADATA_WRITER_H

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"

// Where the block goes, told from the encoder's first bytes.
struct SplicePoint {
    enum class Kind { NeedMore, At, Nowhere };
    Kind kind;
    uint64_t at;  // for At: an offset within the bytes seen

    static SplicePoint NeedMore() { return {Kind::NeedMore, 0}; }
    static SplicePoint At(uint64_t at) { return {Kind::At, at}; }
    static SplicePoint Nowhere() { return {Kind::Nowhere, 0}; }
};

struct MetadataWriter {
    // The chunks or segments that carry `metadata` (null: none); empty for
    // none. What they cannot hold is taken out of *metadata and named in
    // *dropped.
    std::string (*block)(ImageMetadata* metadata, std::vector<std::wstring>* dropped);
    // Where they go in the encoder's output, from its first bytes `head`.
    SplicePoint (*point)(std::string_view head);
    // After the encoder's last byte (null: nothing to do then): puts
    // `metadata` into `file` as the encoder left it, taking out of it and
    // naming in *dropped what cannot go in. False when a write fails.
    bool (*finish)(WritableFile* file, ImageMetadata* metadata, std::vector<std::wstring>* dropped);
};

#endif
