// Image files through the platform's own codecs (the Windows Imaging
// Component), a row at a time: rows are decoded as the filter asks for them
// and encoded as it hands them back, so the host holds no whole image where
// the codec streams.
#ifndef QUARVELTON_HOST_WIC_IMAGE_H
#define QUARVELTON_HOST_WIC_IMAGE_H

#include <windows.h>
#include <wincodec.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "host/format/image_format.h"
#include "host/codec/palette.h"

// Holds one COM reference.
template <typename T>
class Com {
   public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { Reset(); }
    void Reset() {
        if (pointer_ != nullptr) pointer_->Release();
        pointer_ = nullptr;
    }
    T* operator->() const { return pointer_; }
    T* get() const { return pointer_; }
    T** out() {
        Reset();
        return &pointer_;
    }

   private:
    T* pointer_ = nullptr;
};

// Why the codecs could not be started: the Windows Imaging Component,
// which Windows XP SP3 lacks until it is installed, is missing or broken.
std::wstring CodecsUnavailable(HRESULT result);

// Rows carry 4 bytes a pixel: blue, green, red and alpha (255 where the
// image has none). Every decoder's pixels convert to that layout.
constexpr int kRowBytesPerPixel = 4;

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

// Whether an output of this format, with or without alpha, is written
// indexed when a palette of its colours is given: an opaque PNG.
inline bool MayWriteIndexed(const FormatInfo& format, bool alpha) { return format.holds.palette && !alpha; }

class ImageWriter {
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
    bool WriteRow(const uint8_t* pixels, std::wstring* error);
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
