#include "host/codec/png_image_writer.h"

#include <algorithm>

#include "host/codec/wic_image.h"
#include "host/system/parallel_tasks.h"

PngImageWriter::PngImageWriter(const std::wstring& name, int32_t width, int32_t height, bool alpha,
                               const Palette* palette, double dpiX, double dpiY, const PngOutputOptions& options,
                               PngSink sink)
    : name_(name), width_(width), palette_(palette != nullptr && !alpha && !palette->colours().empty() ? palette : nullptr) {
    header_.width = static_cast<uint32_t>(width);
    header_.height = static_cast<uint32_t>(height);
    header_.colour = palette_ != nullptr ? PngColour::Indexed : alpha ? PngColour::Rgba : PngColour::Rgb;
    if (palette_ != nullptr) header_.palette = palette_->colours();
    header_.dpiX = dpiX;
    header_.dpiY = dpiY;
    header_.level = options.level;
    row_.resize(PngWriter::RowBytes(header_));
    // Bands in flight cost about 3 MiB each (raw, filtered, deflated), and
    // the six outputs of --mode all are written at once: at most 8 an
    // output keeps a 32-bit process's address space for the pixels.
    constexpr int kMostBandsAtOnce = 8;
    const int threads = std::max(1, std::min(options.threads, kMostBandsAtOnce));
    writer_.reset(new PngWriter(header_, std::move(sink),
                                [threads](std::vector<std::function<void()>>& tasks) { RunInParallel(tasks, threads); },
                                static_cast<size_t>(threads)));
}

bool PngImageWriter::Start(std::wstring* error) {
    if (writer_->Start()) return true;
    *error = L"cannot write " + name_;
    return false;
}

bool PngImageWriter::WriteRow(const uint8_t* pixels, std::wstring* error) {
    uint8_t* to = row_.data();
    if (palette_ != nullptr) {
        for (int32_t x = 0; x < width_; ++x, pixels += kRowBytesPerPixel) *to++ = palette_->IndexOf(ColourAt(pixels));
    } else if (header_.colour == PngColour::Rgba) {
        for (int32_t x = 0; x < width_; ++x, pixels += kRowBytesPerPixel, to += 4) {
            to[0] = pixels[2];
            to[1] = pixels[1];
            to[2] = pixels[0];
            to[3] = pixels[3];
        }
    } else {
        for (int32_t x = 0; x < width_; ++x, pixels += kRowBytesPerPixel, to += 3) {
            to[0] = pixels[2];
            to[1] = pixels[1];
            to[2] = pixels[0];
        }
    }
    return Succeeded(writer_->WriteRow(row_.data()), error);
}

bool PngImageWriter::Finish(std::wstring* error) { return Succeeded(writer_->Finish(), error); }

// A write into the sink that fails is the file's (its handle keeps the
// failure); what else fails is the room to compress the rows.
bool PngImageWriter::Succeeded(bool done, std::wstring* error) const {
    if (!done) *error = L"cannot write " + name_ + L": no room to compress its rows";
    return done;
}
