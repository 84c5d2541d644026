// What an encoder really wrote, read from the file: some accept their
// options (a JPEG's quality and chroma sampling, a TIFF's compression) and
// then ignore them, with no failure to show for it.
#ifndef QUARVELTON_HOST_ENCODER_CHECK_H
#define QUARVELTON_HOST_ENCODER_CHECK_H

#include <string>

#include "host/tiff_directory.h"

struct JpegEncoding {
    bool read = false;         // the file held a quantisation table and a frame header
    int quality = 0;           // 1..100 on the usual scale (the IJG tables scaled)
    bool chromaFull = false;   // 4:4:4: every component sampled as the luminance is
};

// A JPEG's quality, from its luminance quantisation table, and its chroma
// sampling, from its frame header.
JpegEncoding ReadJpegEncoding(const std::string& bytes);

// The compression of a TIFF's first page (its tag 259: 1 none, 5 LZW, 8
// Deflate, ...); 0 when the file says none.
int TiffCompression(const ReadFileBytes& read);

#endif
