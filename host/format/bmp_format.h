// BMP: a 14-byte file header, then an information header of one of the
// sizes the format has had (12 bytes in OS/2's, 40 in Windows 3's, 52 and 56
// with colour masks, 108 and 124 in the later ones), a palette or masks, and
// the pixel rows, each padded to four bytes.
#ifndef QUARVELTON_HOST_FORMAT_BMP_FORMAT_H
#define QUARVELTON_HOST_FORMAT_BMP_FORMAT_H

#include <string>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"

// The header whole; the pixels after the headers and the colour table and
// within the file, the last row's padding aside; an RLE stream walked for
// its rows; the size; the resolution and a profile embedded in a 124-byte
// header.
void WalkBmp(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// The file as the platform's decoder reads it: a 52- or 56-byte header made
// the 108-byte one that says the same (the decoder refuses the former), and
// the last row's missing padding added (the decoder refuses a short row).
std::string BmpForDecoder(const ByteSource& file, const FileFacts& facts);

#endif
