#include "host/format/png_writer.h"

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "host/format/byte_order.h"
#include "host/format/png_format.h"

namespace {

constexpr size_t kWindow = 32768;

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// `row` filtered by `type` against `above` (zeros for the first row), `step`
// bytes a pixel, into `out`; one loop a filter, so that each vectorises.
void FilterRow(int type, const uint8_t* row, const uint8_t* above, size_t bytes, size_t step, uint8_t* out) {
    const size_t head = std::min(step, bytes);  // the first pixel, which has nothing to its left
    switch (type) {
        case 0: std::copy(row, row + bytes, out); break;
        case 1:
            std::copy(row, row + head, out);
            for (size_t i = head; i < bytes; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - step]);
            break;
        case 2:
            for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
            break;
        case 3:
            for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i] / 2);
            for (size_t i = head; i < bytes; ++i) {
                out[i] = static_cast<uint8_t>(row[i] - (row[i - step] + above[i]) / 2);
            }
            break;
        default:
            for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);  // Paeth of (0, up, 0)
            for (size_t i = head; i < bytes; ++i) {
                out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - step], above[i], above[i - step]));
            }
            break;
    }
}

// The sum of a filtered row's bytes read as signed values, their magnitudes.
uint64_t SignedSum(const uint8_t* bytes, size_t count) {
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}

// The filter byte and the filtered row: the filter whose bytes, read as
// signed, sum least (the usual heuristic). Indexed rows too: the views the
// host writes indexed are shades of one colour in index order, where
// neighbouring indices predict well (a third smaller than unfiltered).
void FilterBest(const uint8_t* row, const uint8_t* above, size_t bytes, size_t step, std::string* out,
                std::string* scratch) {
    const size_t at = out->size();
    out->resize(at + 1 + bytes);
    uint8_t* best = reinterpret_cast<uint8_t*>(&(*out)[at + 1]);
    scratch->resize(bytes);
    uint8_t* trial = reinterpret_cast<uint8_t*>(scratch->data());
    uint64_t bestSum = UINT64_MAX;
    for (int type = 0; type < 5; ++type) {
        FilterRow(type, row, above, bytes, step, trial);
        const uint64_t sum = SignedSum(trial, bytes);
        if (sum < bestSum) {
            bestSum = sum;
            (*out)[at] = static_cast<char>(type);
            std::copy(trial, trial + bytes, best);
        }
    }
}

// The zlib header for `level`: deflate with a 32 KiB window, no dictionary.
std::string ZlibHeader(int level) {
    const int cmf = 0x78, flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    return std::string{static_cast<char>(cmf), static_cast<char>(flg)};
}

// `input` as raw deflate, primed with `dictionary`, ended on a byte boundary
// (or, for the last band, as the stream's last block). False when zlib fails.
bool DeflateBand(const std::string& input, const std::string& dictionary, int level, bool last, std::string* out) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    bool ok = dictionary.empty() ||
              deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                   static_cast<uInt>(dictionary.size())) == Z_OK;
    out->resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = static_cast<uInt>(out->size());
    const int result = ok ? deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && (last ? result == Z_STREAM_END : result == Z_OK) && stream.avail_in == 0;
    out->resize(out->size() - stream.avail_out);
    deflateEnd(&stream);
    return ok;
}

std::string Be32(uint32_t value) { return BigEndianBytes(value, 4); }

// The bytes a pixel (or an index) takes in the image data.
size_t BytesPerPixel(PngColour colour) { return colour == PngColour::Rgb ? 3 : colour == PngColour::Rgba ? 4 : 1; }

std::string LastWindow(const std::string& bytes) {
    return bytes.size() > kWindow ? bytes.substr(bytes.size() - kWindow) : bytes;
}

}  // namespace

size_t PngWriter::RowBytes(const PngHeader& header) {
    return static_cast<size_t>(header.width) * BytesPerPixel(header.colour);
}

PngWriter::PngWriter(const PngHeader& header, PngSink sink, TaskRunner runner, size_t bandsAtOnce)
    : header_(header), sink_(std::move(sink)), runner_(std::move(runner)),
      bandsAtOnce_(std::max<size_t>(bandsAtOnce, 1)), rowBytes_(RowBytes(header)), previousRow_(RowBytes(header), '\0') {}

bool PngWriter::Start() {
    std::string head(kPngSignature, 8);
    std::string ihdr = Be32(header_.width) + Be32(header_.height);
    ihdr += static_cast<char>(8);  // bits a channel (or an index)
    ihdr += static_cast<char>(header_.colour);
    ihdr += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    head += PngChunk("IHDR", ihdr);
    if (header_.dpiX > 0 && header_.dpiY > 0) {
        // Dots a metre, to the nearest, as the platform's encoder writes them.
        const auto perMetre = [](double dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); };
        head += PngChunk("pHYs", Be32(perMetre(header_.dpiX)) + Be32(perMetre(header_.dpiY)) + std::string(1, '\1'));
    }
    if (header_.colour == PngColour::Indexed) {
        std::string plte;
        for (const uint32_t colour : header_.palette) {
            plte += static_cast<char>(colour >> 16 & 0xFF);
            plte += static_cast<char>(colour >> 8 & 0xFF);
            plte += static_cast<char>(colour & 0xFF);
        }
        head += PngChunk("PLTE", plte);
    }
    started_ = true;
    return sink_(head);
}

bool PngWriter::WriteRow(const uint8_t* row) {
    if (!started_ || rowsWritten_ >= header_.height) return false;
    if (bands_.empty() || bands_.back().raw.size() >= kBandBytes) {
        if (bands_.size() == bandsAtOnce_ && !Flush(false)) return false;
        bands_.emplace_back();
        bands_.back().raw.reserve(kBandBytes + rowBytes_);
    }
    bands_.back().raw.append(reinterpret_cast<const char*>(row), rowBytes_);
    ++rowsWritten_;
    return true;
}

// Filters and deflates the bands gathered, on the runner's threads, then
// writes them in order as IDAT chunks: first every band's filtering (each
// needs only the raw row before it), then every band's deflate (each primed
// with the filtered bytes before it).
bool PngWriter::Flush(bool last) {
    if (bands_.empty()) bands_.emplace_back();  // an image of no bytes still has its stream
    bands_.back().last = last;
    const size_t step = BytesPerPixel(header_.colour);
    std::vector<std::function<void()>> tasks;
    for (size_t k = 0; k < bands_.size(); ++k) {
        const std::string* above = k == 0 ? &previousRow_ : &bands_[k - 1].raw;
        tasks.push_back([this, k, above, step] {
            Band& band = bands_[k];
            try {
                const size_t rows = rowBytes_ == 0 ? 0 : band.raw.size() / rowBytes_;
                std::string scratch;
                band.filtered.reserve(band.raw.size() + rows);
                const uint8_t* raw = reinterpret_cast<const uint8_t*>(band.raw.data());
                const uint8_t* previous = reinterpret_cast<const uint8_t*>(above->data()) +
                                          (above == &previousRow_ ? 0 : above->size() - rowBytes_);
                for (size_t r = 0; r < rows; ++r) {
                    FilterBest(raw + r * rowBytes_, r == 0 ? previous : raw + (r - 1) * rowBytes_, rowBytes_, step,
                               &band.filtered, &scratch);
                }
                band.adler = static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(band.filtered.data()),
                                                           static_cast<uInt>(band.filtered.size())));
            } catch (...) {
                band.ok = false;  // no room for it: the file fails, on the thread that asked
            }
        });
    }
    runner_(tasks);
    tasks.clear();
    // Each band's window: the last 32 KiB of the filtered bytes before it.
    std::vector<std::string> windows;
    std::string prior = dictionary_;
    for (const Band& band : bands_) {
        windows.push_back(prior);
        prior = LastWindow(prior + band.filtered.substr(band.filtered.size() - std::min(band.filtered.size(), kWindow)));
    }
    for (size_t k = 0; k < bands_.size(); ++k) {
        tasks.push_back([this, k, &windows] {
            Band& band = bands_[k];
            try {
                band.ok = band.ok && DeflateBand(band.filtered, windows[k], header_.level, band.last, &band.deflated);
            } catch (...) {
                band.ok = false;
            }
        });
    }
    runner_(tasks);
    for (Band& band : bands_) {
        if (!band.ok) return false;
        std::string data = headerWritten_ ? std::string() : ZlibHeader(header_.level);
        headerWritten_ = true;
        data += band.deflated;
        adler_ = static_cast<uint32_t>(adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.filtered.size())));
        if (band.last) data += Be32(adler_);
        if (!sink_(PngChunk("IDAT", data))) return false;
    }
    dictionary_ = prior;
    if (!bands_.back().raw.empty()) previousRow_ = bands_.back().raw.substr(bands_.back().raw.size() - rowBytes_);
    bands_.clear();
    return true;
}

bool PngWriter::Finish() {
    if (!started_ || rowsWritten_ != header_.height || !Flush(true)) return false;
    return sink_(PngChunk("IEND", ""));
}
