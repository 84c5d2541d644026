#include "host/convert/write_output.h"

#include <algorithm>
#include <vector>

#include "host/codec/output_stream.h"
#include "host/convert/temporary_output.h"
#include "host/format/carried_metadata.h"
#include "host/format/image_format.h"
#include "host/format/jpeg_format.h"
#include "host/format/metadata_splice.h"
#include "host/format/written_check.h"
#include "host/plan/modes.h"
#include "host/system/fault_point.h"
#include "host/system/file_bytes.h"
#include "host/system/interruption.h"
#include "host/system/paths.h"
#include "host/system/text.h"
#include "settings/settings_file.h"

namespace {

// One line when the JPEG encoder did not write what it was asked for, read
// from the file it wrote: some accept the options and ignore them.
void NoteIgnoredJpegOptions(const ByteSource& written, const std::wstring& out, Report* report) {
    const JpegEncoding encoding = ReadJpegEncoding(written);
    const int asked = static_cast<int>(kJpegQuality * 100 + 0.5f);
    if (!encoding.read || (encoding.quality >= asked - 2 && encoding.chromaFull)) return;
    report->Note({out, L"the platform's JPEG encoder ignored quality " + std::to_wstring(asked) +
                          L" with 4:4:4 chroma and wrote quality about " + std::to_wstring(encoding.quality) +
                          (encoding.chromaFull ? L" with 4:4:4" : L" with subsampled") + L" chroma",
                  Severity::Warning});
}

// The rows from `fill` through the format's encoder into `file`, with the
// metadata `splice` puts in as the bytes pass. True when every byte is in
// the file, as far as the encoder tells; else *error says why.
bool Encode(IWICImagingFactory* factory, const PlannedInput& input, const PlannedOutput& planned, const FormatInfo& format,
            const ImageReader& reader, const Resolution& resolution, const OutputOptions& options, const FillRows& fill,
            const Palette* palette, HandleFile* file, MetadataSplice* splice, Report* report, std::wstring* error) {
    // Only where the input declares one; an aspect ratio as dots per inch in
    // that ratio, so that the encoder writes the fields the format's writer
    // then makes say no unit.
    // (Within a million dots an inch, which every encoder's field holds.)
    const double smaller = std::min(resolution.x, resolution.y);
    const auto asked = [&](double value) {
        return std::min(resolution.AspectOnly() ? 72 * value / smaller : value, 1e6);
    };
    const double x = asked(resolution.x), y = asked(resolution.y);
    bool ok = false;
    if (format.writtenByHost) {
        uint64_t at = 0;  // where the encoder's next bytes go, as it sees its output
        const PngSink sink = [&](std::string_view bytes) {
            const bool written = splice->Write(file, at, bytes);
            at += bytes.size();
            return written;
        };
        PngImageWriter writer(planned.out, reader.width, reader.height, reader.alpha, palette, x, y, options.png, sink);
        ok = writer.Start(error) && fill(&writer, error) && writer.Finish(error);
        if (ok) FaultPoint(L"metadata", input.path);
        return ok && splice->Finish(file);
    }
    Com<OutputStream> stream;  // let go after the encoder, which holds it too
    *stream.out() = new OutputStream(file, splice);
    ImageWriter writer;
    ok = writer.Create(factory, stream.get(), planned.out, format, reader.width, reader.height, reader.alpha,
                            error, palette) &&
              writer.SetResolution(x, y, error);
    if (ok && reader.alpha && !writer.keepsAlpha) {
        report->Note({planned.out, L"this format keeps no transparency; the alpha channel is dropped", Severity::Warning});
    }
    ok = ok && fill(&writer, error) && writer.Finish(error);
    writer.Close();
    stream.Reset();
    if (ok) FaultPoint(L"metadata", input.path);
    return ok && splice->Finish(file);
}

// The finished file as it is on the disk: the size written, a whole image
// of the planned size with the metadata put in. Also the encoder's own
// choices, from the same read. True when it may take OUT's place.
bool CheckWritten(const PlannedInput& input, const PlannedOutput& planned, const FormatInfo& format, const ImageReader& reader,
                  const TemporaryOutput& temporary, const HandleFile& file, const MetadataSplice& splice,
                  Report* report, std::wstring* error) {
    const ReadableFile written(temporary.path());
    const std::wstring failed = L"cannot write " + planned.out + L": ";
    if (!written.Open()) {
        *error = failed + L"the file written cannot be read back: " + SystemMessage(GetLastError());
        return false;
    }
    if (written.Size() != file.Size()) {
        *error = failed + L"the file on the disk is " + std::to_wstring(written.Size()) + L" bytes, not the " +
                 std::to_wstring(file.Size()) + L" written";
        return false;
    }
    FaultPoint(L"check", input.path);
    const FileFacts facts = WalkFile(written, WalkDepth::Whole);
    const std::wstring fault = WrittenFileFault(facts, format, static_cast<uint32_t>(reader.width),
                                                static_cast<uint32_t>(reader.height), splice.written());
    if (!fault.empty()) {
        *error = failed + L"the file the encoder wrote failed its check: " + fault;
        return false;
    }
    if (format.format == ImageFormat::Jpeg) NoteIgnoredJpegOptions(written, planned.out, report);
    if (format.format == ImageFormat::Tiff && facts.compression == 1) {
        report->Note({planned.out, L"the platform's TIFF encoder ignored Deflate compression and wrote it uncompressed",
                      Severity::Warning});
    }
    return true;
}

// The encoding into a new temporary file beside OUT, checked. True when the
// file is complete and closed; else *error says why.
bool EncodeIntoTemporary(IWICImagingFactory* factory, const PlannedInput& input, const PlannedOutput& planned, const ImageReader& reader,
                         const ImageMetadata& metadata, const OutputOptions& options, const FillRows& fill, const Palette* palette,
                         TemporaryOutput* temporary, std::vector<std::wstring>* dropped, Report* report,
                         std::wstring* error) {
    const FormatInfo& format = *FormatOfName(planned.out);
    const CarriedMetadata carried = MetadataFor(metadata, format, options.withTextAndTime);
    if (!temporary->Create(error)) return false;
    HandleFile file(temporary->handle());
    MetadataSplice splice(format, carried.metadata);
    const bool encoded =
        Encode(factory, input, planned, format, reader, carried.metadata.resolution, options, fill, palette, &file, &splice, report, error);
    // A write that failed fails the file, whatever the encoder made of it.
    if (file.failure() != 0) *error = temporary->WriteFailure(file.failure());
    if (!encoded || file.failure() != 0 || !temporary->Close(planned.replaces, error) ||
        !CheckWritten(input, planned, format, reader, *temporary, file, splice, report, error)) {
        return false;
    }
    *dropped = carried.dropped;
    dropped->insert(dropped->end(), splice.dropped().begin(), splice.dropped().end());
    return true;
}

}  // namespace

bool PrepareOutput(const PlannedInput& input, const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report) {
    if (planned.mode) {
        if (SaveSettings(settings.ansi.c_str(), *planned.mode) != 1) {
            report->Note({input.path, L"cannot write the settings file in " + settings.wide});
            return false;
        }
        *applied = *planned.mode;
    } else {
        *applied = LoadSettings(settings.ansi.c_str(), Red);  // as a newly loaded module reads it
    }
    Diagnostic failure;
    const std::wstring folder = FolderOf(planned.out);
    if (!folder.empty() && !EnsureDirectoryTree(folder, &failure)) {
        report->Note(failure);
        return false;
    }
    return true;
}

bool WriteOutput(IWICImagingFactory* factory, const PlannedInput& input, const PlannedOutput& planned,
                 const ImageReader& reader,
                 const ImageMetadata& metadata, ExtractMode applied, const OutputOptions& options, const FillRows& fill,
                 const Palette* palette, Report* report) {
    const std::wstring& out = planned.out;
    if (factory == nullptr) {
        report->Note({input.path, L"cannot start the image codecs to write " + out});
        return false;
    }
    TemporaryOutput temporary(out, *FormatOfName(out));
    std::vector<std::wstring> dropped;
    std::wstring error;
    const bool ok =
        EncodeIntoTemporary(factory, input, planned, reader, metadata, options, fill, palette, &temporary, &dropped, report,
                            &error) &&
        temporary.Commit(planned.replaces, &error);
    if (!ok) {
        // Asked before the temporary file goes, which frees its room.
        if (DiskIsFull(out)) error = L"cannot write " + out + L": the disk is full";
        temporary.Discard();
        if (!Interrupted()) report->Note({input.path, error});
        return false;
    }
    if (!dropped.empty()) {
        report->Note({out, L"not carried over from " + input.path + L": " + ListedOnce(dropped), Severity::Warning});
    }
    const std::wstring shown =
        IsKnownMode(applied) ? ModeName(applied) : L"no mode: the settings say " + std::to_wstring(applied);
    report->Out(L"wrote " + out + L" (" + shown + L")");
    return true;
}
