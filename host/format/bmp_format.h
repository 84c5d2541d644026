// BMP: a 14-byte file header, then an information header of one of the
// sizes the format has had (12 bytes in OS/2's, 40 in Windows 3's, 52 and 56
// with colour masks, 108 and 124 in the later ones), a palette or masks, and
// the pixel rows, each padded to four bytes.
#ifndef QUARVELTON_HOST_FORMAT_BMP_FORMAT_H
#define QUARVELTON_HOST_FORMAT_BMP_FORMAT_H

#include <string>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"

// The header whole, the pixels within the file, padding counted; the size;
// the resolution and a profile embedded in a 124-byte header.
void WalkBmp(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// The file with its 52- or 56-byte header made the 108-byte one that says
// the same (the platform's decoder refuses the former).
std::string BmpWithDecoderHeader(const ByteSource& file);

#endif
