// JPEG: SOI, marker segments (tables, the frame header, metadata), then
// scans of entropy-coded data, each after its SOS segment, up to EOI.
#ifndef QUARVELTON_HOST_FORMAT_JPEG_FORMAT_H
#define QUARVELTON_HOST_FORMAT_JPEG_FORMAT_H

#include <string>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"
#include "host/format/metadata_writer.h"

// What JPEG outputs are asked for: quality 0.95 with 4:4:4 chroma.
constexpr float kJpegQuality = 0.95f;

// Segments and scans up to EOI (bytes after it are not the image's); the
// frame header's size; the profile (APP2, in parts), EXIF (APP1) and
// resolution (JFIF's density, else EXIF's).
void WalkJpeg(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// The EXIF block and the profile into an output after SOI and JFIF's APP0.
extern const MetadataWriter kJpegMetadataWriter;

struct JpegEncoding {
    bool read = false;        // the file held a luminance table and a frame header
    int quality = 0;          // 1..100 on the usual scale (the IJG tables scaled)
    bool chromaFull = false;  // 4:4:4: every component sampled as the luminance is
};

// A JPEG's quality, from its luminance quantisation table, and its chroma
// sampling, from its frame header: what an encoder really wrote.
JpegEncoding ReadJpegEncoding(const ByteSource& file);

#endif
