#include "host/convert/write_output.h"

#include <vector>

#include "host/convert/temporary_output.h"
#include "host/format/carried_metadata.h"
#include "host/format/image_format.h"
#include "host/format/jpeg_format.h"
#include "host/plan/modes.h"
#include "host/system/file_bytes.h"
#include "host/system/interruption.h"
#include "host/system/paths.h"
#include "settings/settings_file.h"

namespace {

// Puts the metadata carried into the output's container as the encoder
// wrote it; adds to *dropped what it could not put in.
bool CarryMetadata(const ImageMetadata& carried, const FormatInfo& format, const std::wstring& temporary,
                   std::vector<std::wstring>* dropped, std::wstring* error) {
    const bool unitToMend = format.resolutionRequired && !carried.resolution.Declared();
    if (format.addMetadata == nullptr ||
        (carried.icc.empty() && carried.exif.empty() && carried.orientation == 0 && !unitToMend)) {
        return true;
    }
    std::string bytes = FileBytes(temporary);
    const std::string written = bytes;
    format.addMetadata(&bytes, carried, dropped);
    return bytes == written || RewriteFile(temporary, bytes, error);
}

// One line when the JPEG encoder did not write what it was asked for, read
// from the file it wrote: some accept the options and ignore them.
void NoteIgnoredJpegOptions(const std::wstring& temporary, const std::wstring& out, Report* report) {
    // Its tables and frame header come before the image data.
    const JpegEncoding written = ReadJpegEncoding(ReadableFile(temporary));
    const int asked = static_cast<int>(kJpegQuality * 100 + 0.5f);
    if (!written.read || (written.quality >= asked - 2 && written.chromaFull)) return;
    report->Note({out, L"the platform's JPEG encoder ignored quality " + std::to_wstring(asked) +
                          L" with 4:4:4 chroma and wrote quality about " + std::to_wstring(written.quality) +
                          (written.chromaFull ? L" with 4:4:4" : L" with subsampled") + L" chroma"});
}

// One line when the TIFF encoder wrote the file uncompressed, read from the
// file: some accept the compression option and ignore it.
void NoteUncompressedTiff(const std::wstring& temporary, const std::wstring& out, Report* report) {
    if (WalkFile(ReadableFile(temporary), WalkDepth::Size).compression != 1) return;
    report->Note({out, L"the platform's TIFF encoder ignored Deflate compression and wrote it uncompressed"});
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
    const auto create = [&](const std::wstring& path, std::wstring* why) {
        return writer.Create(factory, path, format, reader.width, reader.height, reader.alpha, why, palette);
    };
    // A resolution only where the input declares one.
    const Resolution& resolution = carried.metadata.resolution;
    if (!temporary->Create(create, error) || !writer.SetResolution(resolution.x, resolution.y, error)) return false;
    if (reader.alpha && !writer.keepsAlpha) {
        report->Note({planned.out, L"this format keeps no transparency; the alpha channel is dropped"});
    }
    const bool ok = fill(&writer, error) && writer.Finish(error);
    writer.Close();
    if (!ok) return false;
    if (format.format == ImageFormat::Jpeg) NoteIgnoredJpegOptions(temporary->path(), planned.out, report);
    if (format.format == ImageFormat::Tiff) NoteUncompressedTiff(temporary->path(), planned.out, report);
    *dropped = carried.dropped;
    return CarryMetadata(carried.metadata, format, temporary->path(), dropped, error);
}

}  // namespace

bool PrepareOutput(const PlannedOutput& planned, const SettingsDirectory& settings, ExtractMode* applied,
                   Report* report) {
    if (planned.mode) {
        if (SaveSettings(settings.ansi.c_str(), *planned.mode) != 1) {
            report->Note({planned.in, L"cannot write the settings file in " + settings.wide});
            return false;
        }
        *applied = *planned.mode;
    } else {
        *applied = LoadSettings(settings.ansi.c_str(), Red);  // as a newly loaded module reads it
    }
    std::wstring error;
    const std::wstring folder = FolderOf(planned.out);
    if (!folder.empty() && !EnsureDirectoryTree(folder, &error)) {
        report->Note({planned.in, error});
        return false;
    }
    return true;
}

bool WriteOutput(IWICImagingFactory* factory, const PlannedOutput& planned, const ImageReader& reader,
                 const ImageMetadata& metadata, ExtractMode applied, bool quiet, const FillRows& fill,
                 const Palette* palette, Report* report) {
    const std::wstring& out = planned.out;
    if (factory == nullptr) {
        report->Note({planned.in, L"cannot start the image codecs to write " + out});
        return false;
    }
    TemporaryOutput temporary(out, *FormatOfName(out));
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
        if (!Interrupted()) report->Note({planned.in, error});
        return false;
    }
    if (!dropped.empty()) {
        std::wstring names;
        for (const std::wstring& name : dropped) names += (names.empty() ? L"" : L", ") + name;
        report->Note({out, L"not carried over from " + planned.in + L": " + names});
    }
    const std::wstring shown =
        IsKnownMode(applied) ? ModeName(applied) : L"no mode: the settings say " + std::to_wstring(applied);
    if (!quiet) report->Out(L"wrote " + out + L" (" + shown + L")");
    return true;
}
