/*
 * Runs a PNG, JPEG, TIFF or GIF held in memory through its reference library and sorts the outcome
 * into one verdict. The opening bytes pick the decoder, which gives the library a small state
 * object; the library's callbacks record there what was said and, where they can tell, that the
 * bytes ran out. Decoded rows go into a scratch buffer and are dropped, since what counts is
 * whether they decode. A failed attempt still has `decoded` set; false means the file was left out
 * of the comparison. The comparison with the host's walk goes one way, asking the reference about
 * files the walk has no complaint about.
 */
#include "tests/reference/reference_decoders.h"

#include <gif_lib.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

// libjpeg's header needs stdio's FILE first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/image_format.h"
#include "tests/reference/tiff_memory.h"

namespace {

// The size is passed because a signature may hold a zero byte: strlen would see three bytes in
// "II*\0", not four.
bool StartsWith(const std::string& bytes, const char* signature, size_t size) {
    return bytes.size() >= size && memcmp(bytes.data(), signature, size) == 0;
}

// Divides instead of multiplying, so a huge claimed size cannot overflow; the zero tests come
// first and guard the division. With the limit at 4194304, a width of 4096 allows a height of 1024
// and turns down 1025.
bool TooLarge(unsigned long width, unsigned long height) {
    return width == 0 || height == 0 || width > kMostReferencePixels || height > kMostReferencePixels / width;
}

// PNG ---------------------------------------------------------------------
// Each library reports a failure by a jump out of its own frames, so what
// changes after setjmp lives on the heap, never in the jumping frame's locals.

struct PngState {
    const std::string* bytes;
    size_t at = 0;
    bool pastTheEnd = false;
    bool inRows = false;     // inflating the image data
    bool rowsBegun = false;  // a row was asked for
    std::string message;
    std::vector<unsigned char> row;
};

// `at` never passes the size, so the subtraction cannot wrap. png_error does not return, so a
// short read copies nothing, and the flag tells a cut file from a damaged one.
void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->bytes->size() - state->at < count) {
        state->pastTheEnd = true;
        png_error(png, "read past the file's end");
    }
    memcpy(out, state->bytes->data() + state->at, count);
    state->at += count;
}

// libpng requires that this does not return. The message is saved before the jump, which lands in
// DecodePng's setjmp branch.
void PngError(png_structp png, png_const_charp message) {
    static_cast<PngState*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}  // an ancillary chunk's damage: libpng drops it

ReferenceVerdict DecodePng(const std::string& bytes) {
    ReferenceVerdict verdict;
    auto state = std::make_unique<PngState>();
    state->bytes = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), PngError, PngWarning);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, state.get(), PngRead);
    // Every libpng error from here on arrives in this branch, and the flags say how far decoding
    // got. A bad zlib stream in a row gives `insideCompressedData`; a bad header gives `refused`;
    // a cut file gives neither, so it can count as a disagreement. `png` and `info` were set
    // before setjmp and keep their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        verdict.decoded = true;
        verdict.why = state->message;
        verdict.insideCompressedData = state->inRows && !state->pastTheEnd;
        verdict.refused = !state->rowsBegun && !state->pastTheEnd;
        return verdict;
    }
    png_read_info(png, info);
    if (TooLarge(png_get_image_width(png, info), png_get_image_height(png, info))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return verdict;
    }
    // Gives 7 passes for Adam7 and 1 otherwise. It must precede png_read_update_info, which fixes
    // the row size that the buffer is then given.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    state->row.resize(png_get_rowbytes(png, info));
    state->inRows = state->rowsBegun = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, state->row.data(), nullptr);
    }
    // Cleared before the closing chunks are read, so that an error in them is not put down to the
    // image data.
    state->inRows = false;
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    verdict.decoded = verdict.whole = true;
    return verdict;
}

// JPEG --------------------------------------------------------------------

struct JpegState {
    // Must stay the first member: the callbacks get `info->err`, which points here, and cast it
    // back to the whole JpegState.
    jpeg_error_mgr manager;
    jmp_buf jump;
    std::string message;
    bool truncated = false;  // the data ended before EOI
    bool corrupt = false;    // a warning about the entropy-coded data
    bool rowsBegun = false;
    std::vector<unsigned char> row;
};

// Replaces any earlier warning, since this error is what ended the decoding. libjpeg expects no
// return from it, hence the jump to DecodeJpeg.
void JpegExit(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegState*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    state->message = text;
    longjmp(state->jump, 1);
}

// Negative levels are warnings, after which libjpeg carries on and fills in what it lacks. The
// flags are thus the one trace of damage in a decode that reaches its end. The first warning's
// text is kept.
void JpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* state = reinterpret_cast<JpegState*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    if (state->message.empty()) state->message = text;
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        state->truncated = true;
    } else {
        state->corrupt = true;
    }
}

ReferenceVerdict DecodeJpeg(const std::string& bytes) {
    ReferenceVerdict verdict;
    auto state = std::make_unique<JpegState>();
    auto info = std::make_unique<jpeg_decompress_struct>();
    info->err = jpeg_std_error(&state->manager);
    state->manager.error_exit = JpegExit;
    state->manager.emit_message = JpegMessage;
    // Set before jpeg_create_decompress, as that call can fail too. A file cut in its header first
    // raises the end-of-data warning, so `truncated` keeps it from passing as refused.
    if (setjmp(state->jump)) {
        jpeg_destroy_decompress(info.get());
        verdict.decoded = true;
        verdict.why = state->message;
        verdict.insideCompressedData = state->corrupt && !state->truncated;
        verdict.refused = !state->rowsBegun && !state->truncated;
        return verdict;
    }
    jpeg_create_decompress(info.get());
    jpeg_mem_src(info.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (jpeg_read_header(info.get(), TRUE) != JPEG_HEADER_OK || TooLarge(info->image_width, info->image_height)) {
        jpeg_destroy_decompress(info.get());
        return verdict;
    }
    jpeg_start_decompress(info.get());
    state->rowsBegun = true;
    state->row.resize(size_t{info->output_width} * info->output_components);
    while (info->output_scanline < info->output_height) {
        JSAMPROW rows[1] = {state->row.data()};
        jpeg_read_scanlines(info.get(), rows, 1);
    }
    jpeg_finish_decompress(info.get());
    jpeg_destroy_decompress(info.get());
    verdict.decoded = true;
    // Getting here does not prove the file sound, for warnings do not stop libjpeg. A scan cut
    // halfway still yields all its rows, but has `truncated` set and so is neither whole nor
    // damaged inside its data.
    verdict.whole = !state->truncated && !state->corrupt;
    verdict.insideCompressedData = state->corrupt && !state->truncated;
    verdict.why = state->message;
    return verdict;
}

// TIFF --------------------------------------------------------------------

// What libtiff said first, and whether that was for want of bytes.
struct TiffMessages {
    std::string message;
    bool shortRead = false;
};

// Keeps the first message, as later ones tend to follow from it. libtiff gives no code for the
// cause, so want of bytes is read from the wording: a text with "Read error" sets `shortRead`.
// Returning 1 tells libtiff the message is dealt with, so its global handler stays quiet.
int TiffError(TIFF*, void* handle, const char* module, const char* format, va_list arguments) {
    auto* memory = static_cast<TiffMessages*>(handle);
    if (!memory->message.empty()) return 1;
    char text[512];
    vsnprintf(text, sizeof text, format, arguments);
    memory->message = std::string(module != nullptr ? module : "") + ": " + text;
    for (const char* wanting : {"Read error", "Seek error", "past end", "Cannot read", "EOF"}) {
        if (memory->message.find(wanting) != std::string::npos) memory->shortRead = true;
    }
    return 1;
}
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

ReferenceVerdict DecodeTiff(const std::string& bytes) {
    ReferenceVerdict verdict;
    TiffMemoryFile file;
    file.bytes = bytes;
    TiffMessages memory;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &memory);
    TIFF* tiff = OpenTiffInMemory(&file, "rm", options);
    TIFFOpenOptionsFree(options);
    verdict.decoded = true;
    if (tiff == nullptr) {
        verdict.why = memory.message;
        verdict.refused = !memory.shortRead;
        return verdict;
    }
    uint32_t width = 0, height = 0;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The defaulted getter gives "no compression" when the tag is absent. A missing width or
    // length stays 0, which TooLarge turns down.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (TooLarge(width, height) || !TIFFIsCODECConfigured(compression)) {
        TIFFClose(tiff);
        verdict.decoded = false;
        return verdict;
    }
    const bool tiled = TIFFIsTiled(tiff);
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const tmsize_t pieceBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    // A strip or tile must be under 64 MiB (1 << 26 bytes). For any other size the buffer is a
    // one-byte placeholder and `whole` starts false, so the loop never writes to it.
    std::vector<unsigned char> buffer(pieceBytes > 0 && pieceBytes < (tmsize_t{1} << 26) ? pieceBytes : 1);
    bool whole = pieceBytes > 0 && pieceBytes < (tmsize_t{1} << 26) && memory.message.empty();
    // Nothing has been decoded yet, so a failure at this point is a refusal, unless the message
    // spoke of missing bytes.
    verdict.refused = !whole && !memory.shortRead;
    for (uint32_t i = 0; whole && i < pieces; ++i) {
        const tmsize_t read = tiled ? TIFFReadEncodedTile(tiff, i, buffer.data(), -1)
                                    : TIFFReadEncodedStrip(tiff, i, buffer.data(), -1);
        // A codec can report an error and still return a byte count, so both are checked; the
        // first bad piece ends the loop.
        whole = read >= 0 && memory.message.empty();
    }
    TIFFClose(tiff);
    verdict.whole = whole;
    verdict.why = memory.message.empty() && !whole ? "a strip or tile does not decode" : memory.message;
    // A piece that fails to decode but for want of bytes (a codec's own
    // failure, said as an error or only as a warning) is damage in its data.
    verdict.insideCompressedData = !whole && !verdict.refused && !memory.shortRead;
    return verdict;
}

// GIF ---------------------------------------------------------------------

struct GifMemory {
    const std::string* bytes;
    size_t at = 0;
};

// Near the end it hands over what is left, down to 0 bytes. giflib takes a short count as a failed
// read, which DecodeGif then counts as missing data.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* memory = static_cast<GifMemory*>(gif->UserData);
    const size_t n = std::min(memory->bytes->size() - memory->at, static_cast<size_t>(count));
    memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return static_cast<int>(n);
}

// Only the first image, as the host converts only it.
ReferenceVerdict DecodeGif(const std::string& bytes) {
    ReferenceVerdict verdict;
    GifMemory memory;
    memory.bytes = &bytes;
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, GifRead, &error);
    verdict.decoded = true;
    bool rowsBegun = false;
    // The common exit for failures: it sorts giflib's code, closes the file if it was opened and
    // returns the verdict. A defect in the LZW data is `insideCompressedData`. Missing bytes, or a
    // file with no image at all, set neither exemption and so can show up as a disagreement.
    const auto fail = [&](int code) {
        verdict.why = GifErrorString(code) != nullptr ? GifErrorString(code) : "GIF error";
        verdict.insideCompressedData = code == D_GIF_ERR_IMAGE_DEFECT || code == D_GIF_ERR_DATA_TOO_BIG;
        const bool wanting = code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON;
        verdict.refused = !rowsBegun && !wanting && code != D_GIF_ERR_NO_IMAG_DSCR;
        int ignored = 0;
        if (gif != nullptr) DGifCloseFile(gif, &ignored);
        return verdict;
    };
    if (gif == nullptr) return fail(error);
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) return fail(D_GIF_ERR_NO_IMAG_DSCR);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail(gif->Error);
            // An extension's sub-blocks must be read up to the null block before the next record
            // can be read.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail(gif->Error);
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(gif->Error);
            const GifImageDesc& image = gif->Image;
            if (TooLarge(static_cast<unsigned long>(image.Width), static_cast<unsigned long>(image.Height))) {
                int ignored = 0;
                DGifCloseFile(gif, &ignored);
                verdict.decoded = false;
                return verdict;
            }
            std::vector<GifPixelType> line(static_cast<size_t>(image.Width));
            rowsBegun = true;
            for (int y = 0; y < image.Height; ++y) {
                if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) return fail(gif->Error);
            }
            // The first image's rows are all read by now, so later frames and the trailer have no
            // say in the verdict.
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
            verdict.whole = true;
            return verdict;
        } else {
            return fail(D_GIF_ERR_WRONG_RECORD);
        }
    }
}

}  // namespace

std::string WalkDisagreement(const std::string& bytes) {
    const FileFacts facts = WalkFile(MemoryBytes(bytes), WalkDepth::Whole);
    // A walk that already reports damage, or does not support the file, has made no claim to test,
    // so the reference is not run.
    if (facts.format == nullptr || !facts.damage.empty() || !facts.unsupported.empty()) return "";
    const ReferenceVerdict verdict = DecodeWithReference(bytes);
    if (!verdict.decoded || verdict.whole || verdict.insideCompressedData || verdict.refused) return "";
    return "the walk calls it whole; the reference: " + verdict.why;
}

// The opening bytes alone decide. What matches none of them, such as BigTIFF with its "II+\0",
// gets the default verdict, whose `decoded` is false.
ReferenceVerdict DecodeWithReference(const std::string& bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return DecodePng(bytes);
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return DecodeJpeg(bytes);
    if (StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4)) return DecodeTiff(bytes);
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return DecodeGif(bytes);
    return {};
}
