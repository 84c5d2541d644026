// A PNG output written by the host's own encoder: the rows the filter hands
// back, in the host's layout (blue, green, red, alpha), put in the PNG's
// (RGB, RGBA, or an index into the palette of an opaque image of few
// colours) and deflated on several threads, the file's bytes passed to a sink.
#ifndef QUARVELTON_HOST_CODEC_PNG_IMAGE_WRITER_H
#define QUARVELTON_HOST_CODEC_PNG_IMAGE_WRITER_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "host/codec/palette.h"
#include "host/codec/row_writer.h"
#include "host/format/png_writer.h"

struct PngOutputOptions {
    int level = 6;    // zlib's
    int threads = 1;  // for the bands' filtering and deflating
};

class PngImageWriter : public RowWriter {
   public:
    // An image of this size, with or without alpha; indexed with `palette`
    // (the opaque image's every colour) when one is given. `name`: the output
    // as the user knows it, for the lines.
    PngImageWriter(const std::wstring& name, int32_t width, int32_t height, bool alpha, const Palette* palette,
                   double dpiX, double dpiY, const PngOutputOptions& options, PngSink sink);
    bool Start(std::wstring* error);
    bool WriteRow(const uint8_t* pixels, std::wstring* error) override;
    bool Finish(std::wstring* error);

   private:
    bool Succeeded(bool done, std::wstring* error) const;

    std::wstring name_;
    int32_t width_;
    const Palette* palette_;
    PngHeader header_;
    std::vector<uint8_t> row_;
    std::unique_ptr<PngWriter> writer_;
};

#endif
