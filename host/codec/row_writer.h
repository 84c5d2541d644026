// What an output's rows are written into, whichever encoder writes the file:
// the platform's (image_writer.h) or the host's own PNG writer (png_image_writer.h).
#ifndef QUARVELTON_HOST_CODEC_ROW_WRITER_H
#define QUARVELTON_HOST_CODEC_ROW_WRITER_H

#include <stdint.h>

#include <string>

class RowWriter {
   public:
    virtual ~RowWriter() = default;
    // One row of kRowBytesPerPixel a pixel (blue, green, red, alpha), top row
    // first. False, with one line in *error, when it cannot be written.
    virtual bool WriteRow(const uint8_t* pixels, std::wstring* error) = 0;
};

#endif
