/*
 * Checks an input image, sets up the mode and folder for an output, and writes that output through
 * a temporary file. OpenInput walks the file's own bytes first and opens the decoder only if they
 * pass; the reader and metadata it fills are then handed to WriteOutput. PrepareOutput has to run
 * before the module's pass, because the mode reaches the module through the settings file.
 * WriteOutput encodes, adds metadata to the finished temporary file and only then commits it to
 * the final name. Failures end as a line in the Report and a false return.
 */
#include "host/conversion.h"

#include <vector>

#include "host/file_bytes.h"
#include "host/format/bmp_format.h"
#include "host/format/carried_metadata.h"
#include "host/format/image_format.h"
#include "host/format/jpeg_format.h"
#include "host/format/tiff_format.h"
#include "host/interruption.h"
#include "host/paths.h"
#include "host/temporary_output.h"
#include "host/text.h"
#include "settings/settings_file.h"

namespace {

// Puts the metadata carried into the output's container as the encoder
// wrote it; adds to *dropped what it could not put in.
bool CarryMetadata(const ImageMetadata& carried, const FormatInfo& format, const std::wstring& temporary,
                   std::vector<std::wstring>* dropped, std::wstring* error) {
    // A format that must have a resolution goes through addMetadata even when nothing is carried,
    // if the input declared none.
    const bool unitToMend = format.resolutionRequired && !carried.resolution.Declared();
    if (format.addMetadata == nullptr ||
        (carried.icc.empty() && carried.exif.empty() && carried.orientation == 0 && !unitToMend)) {
        return true;
    }
    std::string bytes = FileBytes(temporary);
    const std::string written = bytes;
    format.addMetadata(&bytes, carried, dropped);
    // The file is rewritten only when addMetadata changed its bytes; no change counts as success.
    return bytes == written || RewriteFile(temporary, bytes, error);
}

// One line when the JPEG encoder did not write what it was asked for, read
// from the file it wrote: some accept the options and ignore them.
void NoteIgnoredJpegOptions(const std::wstring& temporary, const std::wstring& out, Report* report) {
    // Its tables and frame header come before the image data.
    const JpegEncoding written = ReadJpegEncoding(ReadableFile(temporary));
    // The half rounds to the nearest whole before the cast cuts the fraction: a quality of 0.9
    // becomes 90.5 and then 90, where a product just under 90 would otherwise be cut to 89.
    const int asked = static_cast<int>(kJpegQuality * 100 + 0.5f);
    // Two points of difference are tolerated, as the quality read back is an estimate: with 90
    // asked, 88 passes and 87 is noted. Subsampled chroma is noted at any quality, and a file
    // whose tables could not be read is not noted.
    if (!written.read || (written.quality >= asked - 2 && written.chromaFull)) return;
    report->Note(out + L": the platform's JPEG encoder ignored quality " + std::to_wstring(asked) +
                 L" with 4:4:4 chroma and wrote quality about " + std::to_wstring(written.quality) +
                 (written.chromaFull ? L" with 4:4:4" : L" with subsampled") + L" chroma");
}

// One line when the TIFF encoder wrote the file uncompressed, read from the
// file: some accept the compression option and ignore it.
void NoteUncompressedTiff(const std::wstring& temporary, const std::wstring& out, Report* report) {
    // Compression 1 is TIFF's value for uncompressed data; any other value returns without a note.
    if (WalkFile(ReadableFile(temporary), WalkDepth::Size).compression != 1) return;
    report->Note(out + L": the platform's TIFF encoder ignored Deflate compression and wrote it uncompressed");
}

// The encoding into a new temporary file beside OUT. True when the file is
// complete; else *error says why.
bool EncodeIntoTemporary(IWICImagingFactory* factory, const PlannedOutput& planned, const ImageReader& reader,
                         const ImageMetadata& metadata, const FillRows& fill, const Palette* palette,
                         TemporaryOutput* temporary, std::vector<std::wstring>* dropped, Report* report,
                         std::wstring* error) {
    const FormatInfo& format = *FormatOfName(planned.out);
    CarriedMetadata carried = MetadataFor(metadata, format);
    ImageWriter writer;
    // The temporary file supplies the path and this opens the encoder on it, so the writer exists
    // only once temporary->Create has succeeded.
    const auto create = [&](const std::wstring& path, std::wstring* why) {
        return writer.Create(factory, path, format, reader.width, reader.height, reader.alpha, why, palette);
    };
    // A resolution only where the input declares one.
    const Resolution& resolution = carried.metadata.resolution;
    if (!temporary->Create(create, error) || !writer.SetResolution(resolution.x, resolution.y, error)) return false;
    if (reader.alpha && !writer.keepsAlpha) {
        report->Note(planned.out + L": this format keeps no transparency; the alpha channel is dropped");
    }
    // Finish runs only after `fill` has delivered its rows; either one failing leaves its reason
    // in *error.
    const bool ok = fill(&writer, error) && writer.Finish(error);
    // Closed on success and failure alike, and before the steps below read the file back by its
    // path and perhaps rewrite it.
    writer.Close();
    if (!ok) return false;
    if (format.format == ImageFormat::Jpeg) NoteIgnoredJpegOptions(temporary->path(), planned.out, report);
    if (format.format == ImageFormat::Tiff) NoteUncompressedTiff(temporary->path(), planned.out, report);
    *dropped = carried.dropped;
    // *dropped already holds what MetadataFor left out for this format; this adds what could not
    // be put into the container.
    return CarryMetadata(carried.metadata, format, temporary->path(), dropped, error);
}

// The limit's line for an image of this size.
std::wstring OverTheLimit(const std::wstring& in, uint64_t width, uint64_t height, uint64_t maxPixels) {
    return in + L": the image is " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
           L" pixels, more than the limit of " + std::to_wstring(maxPixels) + L"; --max-pixels N raises it";
}

}  // namespace

// `mode` indexes kModes directly, so a value that may be unknown has to pass IsKnownMode first, as
// in WriteOutput.
std::wstring ModeName(int mode) { return Widen(kModes[mode].name, CP_ACP); }

void NoteFailure(const PlannedOutput& planned, const std::wstring& error, Report* report) {
    report->Note(planned.in + L": " + error);
}

uint64_t DeclaredPixels(const std::wstring& in) {
    const ReadableFile file(LongPath(in));
    return file.Open() ? WalkFile(file, WalkDepth::Size).Pixels() : 0;
}

bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               ImageMetadata* metadata, Report* report) {
    std::wstring error;
    if (factory == nullptr) {
        report->Note(L"cannot start the image codecs for " + in);
        return false;
    }
    const std::wstring path = LongPath(in);
    // Its own bytes first: the platform's decoders take some cut files for
    // whole ones, and some decode a whole image as they open it.
    FileFacts facts;
    std::string forDecoder;
    {
        const ReadableFile file(path);
        if (file.Open()) facts = WalkFile(file, WalkDepth::Whole);
        // Only a BMP that needs another header and shows no damage gets a copy for the decoder;
        // otherwise forDecoder stays empty.
        if (facts.bmpHeaderForDecoder && facts.damage.empty()) forDecoder = BmpWithDecoderHeader(file);
    }
    const FormatInfo* format = facts.format;
    if (format != nullptr && !facts.damage.empty()) {
        report->Note(in + L": a truncated or damaged " + format->name + L" file: " + facts.damage);
        return false;
    }
    // The limit itself is allowed: with maxPixels 1000000, 1000 x 1000 passes and 1000 x 1001 is
    // refused. This comes before the decoder is opened, so an oversized header costs no decoding.
    if (facts.Pixels() > maxPixels) {
        report->Note(OverTheLimit(in, facts.width, facts.height, maxPixels));
        return false;
    }
    const bool compressedTiff = format != nullptr && format->format == ImageFormat::Tiff && facts.compression != 1;
    if (!reader->Open(factory, path, &error, std::move(forDecoder))) {
        if (compressedTiff) error += L"; its compression is " + TiffCompressionName(facts.compression);
        report->Note(error);
        return false;
    }
    // Checked again with the decoder's own size, which may differ from what the walk read or be
    // the only one known when the walk did not recognise the format.
    if (reader->pixels() > maxPixels) {
        report->Note(OverTheLimit(in, static_cast<uint32_t>(reader->width), static_cast<uint32_t>(reader->height),
                                  maxPixels));
        return false;
    }
    if (format != nullptr) {
        reader->undecodable = L"its " + (compressedTiff ? TiffCompressionName(facts.compression) + L"-compressed " : L"") +
                              format->name + L" image data";
    }
    // The file's own count is preferred; the decoder's serves only for a format the walk did not
    // recognise.
    const uint32_t frames = format != nullptr ? facts.frames : reader->frames;
    if (frames > 1) {
        report->Note(in + L": only the first of its " + std::to_wstring(frames) + L" frames or pages is converted");
    }
    if (reader->deep) report->Note(in + L" has more than 8 bits a channel; the filter works on 8");
    *metadata = facts.metadata;
    return true;
}

bool PrepareOutput(const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report) {
    if (planned.mode) {
        // The settings file in this folder is shared by the outputs, so the mode written here
        // holds until the next write. The pass for this output has to come before another output
        // is prepared. SaveSettings reports success as 1.
        if (SaveSettings(settings.ansi.c_str(), *planned.mode) != 1) {
            report->Note(L"cannot write the settings file in " + settings.wide);
            return false;
        }
        *applied = *planned.mode;
    } else {
        *applied = LoadSettings(settings.ansi.c_str(), Red);  // as a newly loaded module reads it
    }
    std::wstring error;
    const std::wstring folder = FolderOf(planned.out);
    // An output named without a folder has nothing to create.
    if (!folder.empty() && !EnsureDirectoryTree(folder, &error)) {
        report->Note(error);
        return false;
    }
    return true;
}

bool WriteOutput(IWICImagingFactory* factory, const PlannedOutput& planned, const ImageReader& reader,
                 const ImageMetadata& metadata, ExtractMode applied, bool quiet, const FillRows& fill,
                 const Palette* palette, Report* report) {
    const std::wstring& out = planned.out;
    if (factory == nullptr) {
        NoteFailure(planned, L"cannot start the image codecs to write " + out, report);
        return false;
    }
    TemporaryOutput temporary(out);
    std::vector<std::wstring> dropped;
    std::wstring error;
    // Commit is reached only when the encoding and its metadata are complete, so a failed encoding
    // never takes the final name.
    const bool ok =
        EncodeIntoTemporary(factory, planned, reader, metadata, fill, palette, &temporary, &dropped, report,
                            &error) &&
        temporary.Commit(planned.replaces, &error);
    if (!ok) {
        // Asked before the temporary file goes, which frees its room.
        if (DiskIsFull(out)) error = L"cannot write " + out + L": the disk is full";
        // The temporary file has its say in the message before Discard removes it.
        error = temporary.Mention(error);
        temporary.Discard();
        // An interrupted run still returns false but adds no line for this output.
        if (!Interrupted()) NoteFailure(planned, error, report);
        return false;
    }
    if (!dropped.empty()) {
        std::wstring names;
        for (const std::wstring& name : dropped) names += (names.empty() ? L"" : L", ") + name;
        report->Note(out + L": not carried over from " + planned.in + L": " + names);
    }
    // `applied` may come from a saved settings file and hold a number that is no mode; the check
    // keeps it from indexing kModes.
    const std::wstring shown =
        IsKnownMode(applied) ? ModeName(applied) : L"no mode: the settings say " + std::to_wstring(applied);
    if (!quiet) report->Out(L"wrote " + out + L" (" + shown + L")");
    return true;
}
