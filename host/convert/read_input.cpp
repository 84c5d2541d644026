#include "host/convert/read_input.h"

#include "host/format/image_format.h"
#include "host/format/tiff_format.h"
#include "host/system/fault_point.h"
#include "host/system/file_bytes.h"
#include "host/system/paths.h"

namespace {

// The limit's line for an image of this size.
std::wstring OverTheLimit(uint64_t width, uint64_t height, uint64_t maxPixels) {
    return L"the image is " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
           L" pixels, more than the limit of " + std::to_wstring(maxPixels) + L"; --max-pixels N raises it";
}

}  // namespace

uint64_t BytesReadWhole(uint64_t fileBytes) { return fileBytes <= kReadWholeUpTo ? fileBytes : 0; }

bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, uint64_t* decoderBytes, Report* report) {
    std::wstring error;
    if (factory == nullptr) {
        report->Note({in, L"cannot start the image codecs"});
        return false;
    }
    const std::wstring path = LongPath(in);
    // Its own bytes first: the platform's decoders take some cut files for
    // whole ones, and some decode a whole image as they open it.
    // One that fits is read once, and the decoder given the very bytes the
    // walk checked; a larger one is walked from the file and decoded from it.
    FileFacts facts;
    std::string forDecoder;
    {
        const ReadableFile file(path);
        std::string whole;
        if (file.Open() && BytesReadWhole(file.Size()) > 0) whole = file.Read(0, static_cast<uint32_t>(file.Size()));
        if (!whole.empty() && whole.size() == file.Size()) {
            const MemoryBytes bytes(whole);
            facts = WalkFile(bytes, WalkDepth::Whole);
            forDecoder = DecoderInput(bytes, facts);
            if (forDecoder.empty()) forDecoder = std::move(whole);
        } else {
            if (file.Open()) facts = WalkFile(file, WalkDepth::Whole);
            forDecoder = DecoderInput(file, facts);
        }
    }
    const FormatInfo* format = facts.format;
    if (format != nullptr && !facts.unsupported.empty()) {
        report->Note({in, facts.unsupported});
        return false;
    }
    if (format != nullptr && !facts.damage.empty()) {
        report->Note({in, std::wstring(L"a truncated or damaged ") + format->name + L" file: " + facts.damage});
        return false;
    }
    if (facts.Pixels() > maxPixels) {
        report->Note({in, OverTheLimit(facts.width, facts.height, maxPixels)});
        return false;
    }
    const bool tiffOfKind = format != nullptr && format->format == ImageFormat::Tiff && !facts.dataKind.empty();
    *decoderBytes = facts.decoderBytes + forDecoder.size();  // the file's bytes are held until the decoder closes
    FaultPoint(L"open", in);
    if (!reader->Open(factory, path, &error, std::move(forDecoder))) {
        // Damaged image data, or a kind the decoder lacks: which, only it knows.
        if (tiffOfKind) error += L" (its image data is " + facts.dataKind + L")";
        report->Note({in, error});
        return false;
    }
    if (reader->pixels() > maxPixels) {
        report->Note({in, OverTheLimit(static_cast<uint32_t>(reader->width), static_cast<uint32_t>(reader->height),
                                       maxPixels)});
        return false;
    }
    if (format != nullptr) {
        reader->undecodable = std::wstring(L"its ") + format->name + L" image data" +
                              (tiffOfKind ? L" (" + facts.dataKind + L")" : L"");
    }
    const uint32_t frames = format != nullptr ? facts.frames : reader->frames;
    if (frames > 1) {
        const std::wstring count = (format != nullptr && facts.framesCapped ? L"more than " : L"") + std::to_wstring(frames);
        report->Note({in, L"only the first of its " + count + L" frames or pages is converted" +
                              (facts.cutFrames.empty() ? L"" : L" (" + facts.cutFrames + L")"),
                      Severity::Warning});
    }
    if (reader->deep) report->Note({in, L"it has more than 8 bits a channel; the filter works on 8", Severity::Warning});
    *metadata = facts.metadata;
    return true;
}
