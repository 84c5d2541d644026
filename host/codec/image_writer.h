// Images encoded through the platform's codecs a row at a time, as the
// filter hands them back, into a stream the host gives.
#ifndef QUARVELTON_HOST_CODEC_IMAGE_WRITER_H
#define QUARVELTON_HOST_CODEC_IMAGE_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/codec/palette.h"
#include "host/codec/row_writer.h"
#include "host/codec/wic_image.h"
#include "host/format/image_format.h"

// Whether an output of this format, with or without alpha, is written
// indexed when a palette of its colours is given: an opaque PNG.
inline bool MayWriteIndexed(const FormatInfo& format, bool alpha) { return format.holds.palette && !alpha; }

class ImageWriter : public RowWriter {
   public:
    // An encoder of the format into `stream`, for an image of this size, of
    // the output the user knows as `name` (for the messages). With the
    // `palette` of an opaque image's every colour, a PNG is written indexed
    // (where the encoder takes that); the writer keeps a pointer to it.
    bool Create(IWICImagingFactory* factory, IStream* stream, const std::wstring& name, const FormatInfo& format,
                int32_t width, int32_t height, bool alpha, std::wstring* error, const Palette* palette = nullptr);
    // The resolution to declare, in dots per inch (nothing for 0); before the first row.
    bool SetResolution(double dpiX, double dpiY, std::wstring* error);
    // One row of kRowBytesPerPixel a pixel, top row first; the alpha is kept
    // when Create asked for it and the encoder took it.
    bool WriteRow(const uint8_t* pixels, std::wstring* error) override;
    // The encoder's last bytes into the stream.
    bool Finish(std::wstring* error);
    // Lets go of the stream, finished or not.
    void Close();

    bool keepsAlpha = false;  // the encoder took the alpha channel

   private:
    bool UsePalette(IWICImagingFactory* factory, const Palette& palette, const std::wstring& what,
                    std::wstring* error);

    int32_t width_ = 0;
    int bytesPerPixel_ = 3;  // what the encoder takes: 3 (BGR), 4 (BGRA, or BGR and a pad byte) or 1 (an index)
    const Palette* palette_ = nullptr;  // for indexed rows
    std::vector<uint8_t> row_;
    Com<IWICBitmapEncoder> encoder_;
    Com<IWICBitmapFrameEncode> frame_;
};

#endif
