// Image files decoded through the platform's codecs a row at a time, as the
// filter asks for them, or held whole for several passes over one decode.
#ifndef QUARVELTON_HOST_CODEC_IMAGE_READER_H
#define QUARVELTON_HOST_CODEC_IMAGE_READER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/codec/wic_image.h"
#include "host/format/image_format.h"

// Where blue, green, red and alpha lie among the 16-bit channels of a deep
// format the reader takes as it is (alpha -1: none, so 255); channels 0 for
// every other format.
struct DeepLayout {
    int channels, blue, green, red, alpha;
};

class ImageReader {
   public:
    // Opens `path` for decoding; with `bytes`, decodes those instead (the
    // file with a header the decoder takes), which the reader keeps.
    bool Open(IWICImagingFactory* factory, const std::wstring& path, std::wstring* error, std::string bytes = "");
    // Row `y` into `pixels`, kRowBytesPerPixel a pixel.
    bool ReadRow(int32_t y, uint8_t* pixels, std::wstring* error);
    // Decodes every row into memory once, for several passes over one
    // decode (the six views of --mode all); rows are then read from there.
    // Throws std::bad_alloc when the process has no room for them: the
    // caller then reads the rows from the decoder instead.
    bool Hold(std::wstring* error);
    // After Hold: lets go of the file and the platform's decoder, keeping the rows.
    void CloseDecoder();
    void Close();

    uint64_t pixels() const { return uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height); }

    int32_t width = 0, height = 0;  // of the image as shown: a GIF's canvas
    bool alpha = false; // the image has transparency
    uint32_t frames = 1;  // frames or pages in the file; the first is read
    bool deep = false;  // more than 8 bits a channel, rounded to 8
    // Said when a row cannot be decoded: what of the file the decoder may not
    // read ("its JPEG (7) compression"); empty for nothing known.
    std::wstring undecodable;

   private:
    void PlaceOnCanvas();
    bool ReadFrameRow(int32_t y, uint8_t* pixels, std::wstring* error);
    std::wstring RowFailure(int32_t y) const;

    int32_t frameWidth_ = 0, frameLeft_ = 0, frameTop_ = 0;
    int32_t frameHeight_ = 0;  // 0 unless the frame lies on a larger canvas
    DeepLayout deepLayout_{};  // a 16-bit format read as it is (channels 0: through the converter)
    std::vector<uint8_t> held_;  // every row, after Hold
    std::vector<uint16_t> wideRow_;
    std::string bytes_;  // what is decoded, when not the file
    Com<IWICStream> stream_;
    Com<IWICBitmapDecoder> decoder_;
    Com<IWICBitmapFrameDecode> frame_;
    Com<IWICFormatConverter> converter_;
};

#endif
