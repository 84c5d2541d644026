// PNG: the signature, then chunks (length, type, data, CRC) from IHDR to IEND.
#ifndef QUARVELTON_HOST_FORMAT_PNG_FORMAT_H
#define QUARVELTON_HOST_FORMAT_PNG_FORMAT_H

#include <string>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"
#include "host/format/metadata_writer.h"

constexpr char kPngSignature[] = "\x89PNG\r\n\x1A\n";

// Every chunk whole up to IEND, with image data; the size from IHDR; the
// profile (iCCP), EXIF (eXIf) and resolution (pHYs) for the outputs.
void WalkPng(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// A whole chunk: its length, type, data and the CRC of type and data.
std::string PngChunk(const std::string& type, const std::string& data);

// The profile (iCCP) and the EXIF block (eXIf) into an output after its IHDR.
extern const MetadataWriter kPngMetadataWriter;

#endif
