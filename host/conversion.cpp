#include "host/conversion.h"

#include <vector>

#include "host/encoder_check.h"
#include "host/file_bytes.h"
#include "host/image_file_check.h"
#include "host/interruption.h"
#include "host/paths.h"
#include "host/temporary_output.h"
#include "host/text.h"
#include "settings/settings_file.h"

namespace {

// Puts the input's profile and EXIF block into a PNG or JPEG output as
// written; names in *dropped what the output cannot hold.
bool CarryMetadata(const ImageMetadata& metadata, ImageFormat format, const std::wstring& temporary,
                   std::vector<std::wstring>* dropped, std::wstring* error) {
    if (!metadata.HasIcc() && metadata.exif.empty()) return true;
    if (format != ImageFormat::Png && format != ImageFormat::Jpeg) {
        if (metadata.HasIcc()) dropped->push_back(L"the ICC profile");
        if (!metadata.exif.empty()) dropped->push_back(L"EXIF (its orientation too)");
        return true;
    }
    std::string bytes = FileBytes(temporary);
    WriteContainerMetadata(&bytes, metadata, dropped);
    return RewriteFile(temporary, bytes, error);
}

// One line when the JPEG encoder did not write what it was asked for, read
// from the file it wrote: some accept the options and ignore them.
void NoteIgnoredJpegOptions(const std::wstring& temporary, const std::wstring& out, Report* report) {
    // Its tables and frame header come before the image data.
    const JpegEncoding written = ReadJpegEncoding(FileBytes(temporary, LONGLONG{1} << 20));
    const int asked = static_cast<int>(kJpegQuality * 100 + 0.5f);
    if (!written.read || (written.quality >= asked - 2 && written.chromaFull)) return;
    report->Note(out + L": the platform's JPEG encoder ignored quality " + std::to_wstring(asked) +
                 L" with 4:4:4 chroma and wrote quality about " + std::to_wstring(written.quality) +
                 (written.chromaFull ? L" with 4:4:4" : L" with subsampled") + L" chroma");
}

// One line when the TIFF encoder wrote the file uncompressed, read from the
// file: some accept the compression option and ignore it.
void NoteUncompressedTiff(const std::wstring& temporary, const std::wstring& out, Report* report) {
    const auto read = [&](uint32_t offset, uint32_t count) { return FileBytesAt(temporary, offset, count); };
    if (TiffCompression(read) != 1) return;
    report->Note(out + L": the platform's TIFF encoder ignored Deflate compression and wrote it uncompressed");
}

// The encoding into a new temporary file beside OUT. True when the file is
// complete; else *error says why.
bool EncodeIntoTemporary(IWICImagingFactory* factory, const PlannedOutput& planned, const ImageReader& reader,
                         const ImageMetadata& metadata, const FillRows& fill, const Palette* palette,
                         TemporaryOutput* temporary, std::vector<std::wstring>* dropped, Report* report,
                         std::wstring* error) {
    const ImageFormat format = OutputFormatOf(planned.out);
    ImageWriter writer;
    const auto create = [&](const std::wstring& path, std::wstring* why) {
        return writer.Create(factory, path, format, reader.width, reader.height, reader.alpha, why, palette);
    };
    if (!temporary->Create(create, error) || !writer.SetResolution(reader.dpiX, reader.dpiY, error)) return false;
    if (reader.alpha && !writer.keepsAlpha) {
        report->Note(planned.out + L": this format keeps no transparency; the alpha channel is dropped");
    }
    const bool ok = fill(&writer, error) && writer.Finish(error);
    writer.Close();
    if (!ok) return false;
    if (format == ImageFormat::Jpeg) NoteIgnoredJpegOptions(temporary->path(), planned.out, report);
    if (format == ImageFormat::Tiff) NoteUncompressedTiff(temporary->path(), planned.out, report);
    *dropped = metadata.others;
    return CarryMetadata(metadata, format, temporary->path(), dropped, error);
}

}  // namespace

std::wstring ModeName(int mode) { return Widen(kModes[mode].name, CP_ACP); }

void NoteFailure(const PlannedOutput& planned, const std::wstring& error, Report* report) {
    report->Note(planned.in + L": " + error);
}

bool OpenInput(IWICImagingFactory* factory, const std::wstring& in, uint64_t maxPixels, ImageReader* reader,
               Report* report) {
    std::wstring error;
    if (factory == nullptr) {
        report->Note(L"cannot start the image codecs for " + in);
        return false;
    }
    const std::wstring path = LongPath(in);
    if (!reader->Open(factory, path, &error)) {
        report->Note(error);
        return false;
    }
    if (reader->pixels() > maxPixels) {
        report->Note(in + L": the image is " + std::to_wstring(reader->width) + L" x " +
                     std::to_wstring(reader->height) + L" pixels, more than the limit of " +
                     std::to_wstring(maxPixels) + L"; --max-pixels N raises it");
        return false;
    }
    const std::wstring format = SniffedFormat(path);
    const std::wstring incomplete = format.empty() ? L"" : WhyIncomplete(path, format);
    if (!incomplete.empty()) {
        report->Note(in + L": a truncated or damaged " + format + L" file: " + incomplete);
        return false;
    }
    if (reader->frames > 1) {
        report->Note(in + L": only the first of its " + std::to_wstring(reader->frames) +
                     L" frames or pages is converted");
    }
    if (reader->deep) report->Note(in + L" has more than 8 bits a channel; the filter works on 8");
    return true;
}

ImageMetadata ReadInputMetadata(const std::wstring& in) {
    // Profiles and EXIF blocks lie before the image data: the file's first megabytes hold them.
    return ReadContainerMetadata(FileBytes(LongPath(in), LONGLONG{16} << 20));
}

bool PrepareOutput(const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report) {
    if (planned.mode) {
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
    const bool ok =
        EncodeIntoTemporary(factory, planned, reader, metadata, fill, palette, &temporary, &dropped, report,
                            &error) &&
        temporary.Commit(planned.replaces, &error);
    if (!ok) {
        // Asked before the temporary file goes, which frees its room.
        if (DiskIsFull(out)) error = L"cannot write " + out + L": the disk is full";
        error = temporary.Mention(error);
        temporary.Discard();
        if (!Interrupted()) NoteFailure(planned, error, report);
        return false;
    }
    if (!dropped.empty()) {
        std::wstring names;
        for (const std::wstring& name : dropped) names += (names.empty() ? L"" : L", ") + name;
        report->Note(out + L": not carried over from " + planned.in + L": " + names);
    }
    const std::wstring shown =
        IsKnownMode(applied) ? ModeName(applied) : L"no mode: the settings say " + std::to_wstring(applied);
    if (!quiet) report->Out(L"wrote " + out + L" (" + shown + L")");
    return true;
}
