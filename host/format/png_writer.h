// A PNG written by the host itself, a row at a time: each row filtered by
// the usual heuristic (of the five filters, the one whose bytes sum least
// as signed values), the rows deflated in bands
// of a fixed size on as many threads as the caller gives, each band its own
// deflate stream primed with the 32 KiB before it and ended on a byte
// boundary, the checksums combined: one zlib stream in the end, the same
// bytes whatever the number of threads.
#ifndef QUARVELTON_HOST_FORMAT_PNG_WRITER_H
#define QUARVELTON_HOST_FORMAT_PNG_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class PngColour : uint8_t { Rgb = 2, Indexed = 3, Rgba = 6 };

struct PngHeader {
    uint32_t width = 0, height = 0;
    PngColour colour = PngColour::Rgb;
    std::vector<uint32_t> palette;  // for Indexed: 0xAARRGGBB, the alpha unused (the image is opaque)
    double dpiX = 0, dpiY = 0;      // a pHYs chunk when both are above 0
    int level = 6;                  // zlib's, 0 to 9
};

// Takes the file's bytes in order; false when they cannot be written.
using PngSink = std::function<bool(std::string_view bytes)>;
// Runs every task, as many at once as it has threads for, and returns when all are done.
using TaskRunner = std::function<void(std::vector<std::function<void()>>& tasks)>;

class PngWriter {
   public:
    // Raw rows are gathered into bands of this many bytes at least, and this
    // many bands at most are filtered and deflated at once.
    static constexpr size_t kBandBytes = size_t{1} << 20;

    PngWriter(const PngHeader& header, PngSink sink, TaskRunner runner, size_t bandsAtOnce);
    // The signature and the chunks before the image data.
    bool Start();
    // One row in the PNG's layout: 3 bytes a pixel (red, green, blue), 4
    // (and alpha) or 1 (an index into the palette).
    bool WriteRow(const uint8_t* row);
    // The last band and IEND; false unless every row was written.
    bool Finish();

    // The bytes a row takes in the image data, before its filter byte.
    static size_t RowBytes(const PngHeader& header);

   private:
    struct Band {
        std::string raw;       // its rows as given
        std::string filtered;  // each with its filter byte in front
        std::string deflated;
        uint32_t adler = 1;
        bool last = false;
        bool ok = true;
    };
    bool Flush(bool last);

    PngHeader header_;
    PngSink sink_;
    TaskRunner runner_;
    size_t bandsAtOnce_;
    size_t rowBytes_;
    uint32_t rowsWritten_ = 0;
    std::vector<Band> bands_;      // gathered, not yet written
    std::string previousRow_;      // the raw row before the first of bands_, for the filters
    std::string dictionary_;       // the last 32 KiB of filtered bytes written so far
    uint32_t adler_ = 1;           // of every filtered byte so far
    bool started_ = false;
    bool headerWritten_ = false;   // the zlib header, before the first band's bytes
};

#endif
