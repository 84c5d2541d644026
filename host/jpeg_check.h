// What a JPEG encoder really wrote: its quality, from the luminance
// quantisation table, and its chroma sampling, from the frame header. Some
// encoders accept the quality and sampling options and then ignore them,
// with no failure to show for it.
#ifndef QUARVELTON_HOST_JPEG_CHECK_H
#define QUARVELTON_HOST_JPEG_CHECK_H

#include <string>

struct JpegEncoding {
    bool read = false;         // the file held a quantisation table and a frame header
    int quality = 0;           // 1..100 on the usual scale (the IJG tables scaled)
    bool chromaFull = false;   // 4:4:4: every component sampled as the luminance is
};

JpegEncoding ReadJpegEncoding(const std::string& bytes);

#endif
