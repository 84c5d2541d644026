/*
 * Holds the format table and the lookups over it. A file is matched by its leading bytes and a
 * path by its extension, and both lookups return a pointer into the table, which stays valid while
 * the program runs. WalkFile picks a row by signature and has that row's walk fill the facts;
 * DecoderInput later turns those facts into substitute bytes. The name and extension lists come
 * from the same rows, in table order.
 */
#include "host/format/image_format.h"

#include <wctype.h>

#include "host/format/bmp_format.h"
#include "host/format/gif_format.h"
#include "host/format/jpeg_format.h"
#include "host/format/png_format.h"
#include "host/format/tiff_format.h"

namespace {

using namespace std::string_view_literals;

// The platform encoders' option values (static_asserted against the
// platform's names where the codecs are called).
constexpr float kJpegChroma444 = 3, kTiffDeflate = 6;

}  // namespace

// Outputs carry what the host writes into them itself: the profile and the
// EXIF block put into a PNG or JPEG container, the profile and the
// orientation into a TIFF directory.
const FormatInfo kFormats[5] = {
    {ImageFormat::Png, L"PNG", {L".png"}, {std::string_view(kPngSignature, sizeof kPngSignature - 1)}, true, true,
     {true, true, true, true, true},
     {0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}},
     {}, WalkPng, &kPngMetadataWriter, true},
    {ImageFormat::Jpeg, L"JPEG", {L".jpg", L".jpeg", L".jpe", L".jfif"}, {"\xFF\xD8\xFF"sv}, true, true,
     {true, true, true, true, false},
     {0x19e4a5aa, 0x5662, 0x4fc5, {0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57}},
     {{L"ImageQuality", OptionKind::Real, kJpegQuality}, {L"JpegYCrCbSubsampling", OptionKind::Byte, kJpegChroma444}},
     WalkJpeg, &kJpegMetadataWriter},
    {ImageFormat::Tiff, L"TIFF", {L".tif", L".tiff"}, {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}, true, true,
     {true, false, true, true, false},
     {0x163bcc30, 0xe2e9, 0x4f0b, {0x96, 0x1d, 0xa3, 0xe9, 0xfd, 0xb7, 0x88, 0xa3}},
     {{L"TiffCompressionMethod", OptionKind::Byte, kTiffDeflate}, {nullptr, OptionKind::None, 0}},
     WalkTiff, &kTiffMetadataWriter},
    {ImageFormat::Bmp, L"BMP", {L".bmp", L".dib"}, {"BM"sv}, true, true,
     {false, false, false, true, false},
     {0x0af1d87e, 0xfcfe, 0x4188, {0xbd, 0xeb, 0xa7, 0x90, 0x64, 0x71, 0xcb, 0xe3}},
     {{nullptr, OptionKind::None, 0}, {nullptr, OptionKind::None, 0}},
     WalkBmp, nullptr},
    {ImageFormat::Gif, L"GIF", {L".gif"}, {"GIF87a"sv, "GIF89a"sv}, true, false,
     {false, false, false, false, true},
     {0x1f8a5601, 0x7d4d, 0x4cbd, {0x9c, 0x82, 0x1b, 0xc8, 0xd4, 0xee, 0xb9, 0xa5}},
     {{nullptr, OptionKind::None, 0}, {nullptr, OptionKind::None, 0}},
     WalkGif, nullptr},
};

// Each enumerator has its row, so the PNG fallback is reached only by a value outside the enum; a
// format added without a row would pass for PNG.
const FormatInfo& InfoOf(ImageFormat format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) return info;
    }
    return kFormats[0];
}

const FormatInfo* FormatOfSignature(std::string_view head) {
    for (const FormatInfo& info : kFormats) {
        for (std::string_view signature : info.signatures) {
            // Unused slots are empty views, and an empty one would equal the empty prefix of any
            // file, making everything PNG. A head shorter than the signature just compares
            // unequal.
            if (!signature.empty() && head.substr(0, signature.size()) == signature) return &info;
        }
    }
    return nullptr;
}

const FormatInfo* FormatOfExtension(std::wstring_view extension) {
    std::wstring lower(extension);
    // Only the argument is folded, and only its ASCII letters, so the table's extensions must stay
    // in lower case.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(c < 0x80 ? towlower(c) : c);
    for (const FormatInfo& info : kFormats) {
        for (const wchar_t* known : info.extensions) {
            if (known != nullptr && lower == known) return &info;
        }
    }
    return nullptr;
}

size_t ExtensionStart(std::wstring_view path) {
    const size_t dot = path.find_last_of(L'.'), slash = path.find_last_of(L"\\/");
    // A dot before the last slash belongs to a folder: in "a.b\photo" the dot is at 1 and the
    // slash at 3, so there is no extension.
    return dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash) ? std::wstring_view::npos
                                                                                                 : dot;
}

const FormatInfo* FormatOfName(std::wstring_view path) {
    const size_t dot = ExtensionStart(path);
    // The npos test must come first, as substr throws on a start past the end.
    return dot == std::wstring_view::npos ? nullptr : FormatOfExtension(path.substr(dot));
}

std::wstring ExtensionList(bool written) {
    std::wstring list;
    for (const FormatInfo& info : kFormats) {
        if (written && !info.writable) continue;
        for (const wchar_t* extension : info.extensions) {
            if (extension != nullptr) list += (list.empty() ? L"" : L", ") + std::wstring(extension);
        }
    }
    return list;
}

std::wstring NameList(bool written, const wchar_t* lastJoin) {
    std::vector<std::wstring> names;
    for (const FormatInfo& info : kFormats) {
        if (written ? info.writable : info.readable) names.push_back(info.name);
    }
    std::wstring list;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names are gathered first so that the last is known here: with " or ", the written
        // formats give "PNG, JPEG, TIFF or BMP". A lone name takes no join.
        list += (i == 0 ? L"" : i + 1 == names.size() ? lastJoin : L", ") + names[i];
    }
    return list;
}

FileFacts WalkFile(const ByteSource& file, WalkDepth depth) {
    FileFacts facts;
    // Eight bytes cover the longest signature, PNG's; a longer one in the table could not match
    // until this grows.
    facts.format = FormatOfSignature(file.Read(0, 8));
    if (facts.format != nullptr) facts.format->walk(file, depth, &facts);
    return facts;
}

std::string DecoderInput(const ByteSource& file, const FileFacts& facts) {
    // A damaged file gives an empty string too, so callers must look at `damage` before taking
    // empty to mean "decode it as it is".
    if (!facts.damage.empty()) return "";
    if (facts.bmpHeaderForDecoder || facts.bmpPaddingForDecoder != 0) return BmpForDecoder(file, facts);
    if (facts.gifEndsAt != 0) return GifWithTrailer(file, facts.gifEndsAt);
    return "";
}
