// What the host learns from an image file's own bytes, before and beside the
// platform's decoder: whether the file is whole, the size it declares, and
// the metadata its outputs may carry.
#ifndef QUARVELTON_HOST_FORMAT_FILE_FACTS_H
#define QUARVELTON_HOST_FORMAT_FILE_FACTS_H

#include <stdint.h>

#include <string>
#include <vector>

struct FormatInfo;

// A resolution as a file declares it: in dots per inch, kept in dots per
// centimetre where it was declared so (JFIF units 2, TIFF unit 3); or, with
// no unit (JFIF units 0, pHYs unit 0, TIFF unit 1), the pixels' aspect ratio
// only, x : y. 0 where the file declares none.
struct Resolution {
    enum class Unit { Inch, Centimetre, None };
    double x = 0, y = 0;  // dots per inch; for Unit::None the ratio's two terms
    Unit unit = Unit::Inch;
    bool Declared() const { return x > 0 && y > 0 && unit != Unit::None; }
    bool AspectOnly() const { return x > 0 && y > 0 && unit == Unit::None; }
};

// Two whole numbers from 1 to `most` in the ratio x : y, as a container
// holds an aspect ratio: the terms themselves where they are whole and fit,
// else scaled so that the larger is `most`.
inline void RatioTerms(double x, double y, uint32_t most, uint32_t* a, uint32_t* b) {
    const double larger = x > y ? x : y;
    if (larger <= most && x == static_cast<uint32_t>(x) && y == static_cast<uint32_t>(y)) {
        *a = static_cast<uint32_t>(x);
        *b = static_cast<uint32_t>(y);
        return;
    }
    const double ax = x / larger * most + 0.5, by = y / larger * most + 0.5;
    *a = ax < 1 ? 1 : ax >= most ? most : static_cast<uint32_t>(ax);
    *b = by < 1 ? 1 : by >= most ? most : static_cast<uint32_t>(by);
}

struct ImageMetadata {
    std::string icc;                      // the ICC profile's bytes, as a whole
    std::string iccPngName, iccPngZlib;   // a PNG's iCCP chunk as it was: carried as it is into a PNG
    std::string exif;                     // the TIFF-structured EXIF block, without JPEG's "Exif\0\0"
    uint16_t orientation = 0;             // a TIFF's own Orientation tag (1-8); 0 when none
    Resolution resolution;
    std::vector<std::wstring> others;     // what else it holds that no output carries (gAMA, XMP, ...)
    std::vector<std::wstring> textAndTime;  // of those, the text and time chunks: named only when asked
    std::vector<std::wstring> unreadable; // metadata found but not readable, each with why
};

// How far a walk goes: the header's size only (cheap, for the memory
// budget), or the whole file's structure and its metadata.
enum class WalkDepth { Size, Whole };

struct FileFacts {
    const FormatInfo* format = nullptr;  // by its signature; null for none the host knows
    std::wstring damage;                 // empty when whole as far as the structure shows; else why not
    std::wstring unsupported;            // a kind of the format the platform's decoder cannot read, as users name it
    uint32_t width = 0, height = 0;      // declared: a GIF's logical screen, a TIFF's first page
    uint32_t frames = 1;                 // GIF and APNG frames, TIFF pages
    bool framesCapped = false;           // more frames than `frames`, which is where counting stopped
    uint32_t compression = 0;            // a TIFF's first page's (told by the size walk too)
    std::wstring dataKind;               // a TIFF's image data as the decoder meets it ("compressed with
                                         // LZW (5), in YCbCr"); empty for plain uncompressed samples
    bool bmpHeaderForDecoder = false;    // a BMP whose header the platform refuses: hand it an equivalent one
    uint32_t bmpPaddingForDecoder = 0;   // a BMP without its last row's padding: hand it this many more bytes
    uint64_t gifEndsAt = 0;              // a GIF cut after a whole image, or without its trailer: hand the
                                         // decoder its bytes up to here and a trailer
    std::wstring cutFrames;              // what of the frames after the first is cut short
    uint64_t decoderBytes = 0;           // what the platform's decoder reads into memory beside the pixels, where known
    ImageMetadata metadata;

    uint64_t Pixels() const { return uint64_t{width} * height; }
};

#endif
