/*
 * Makes small test images by running one computed pattern through each library's encoder and
 * returning the file as a string. The pattern depends on position and channel alone, so the same
 * arguments give the same pixels. Each encoder sets the header fields before the first row, writes
 * the rows from top to bottom or tile by tile, and finishes or closes the library's object before
 * taking the result, because the last bytes are written then.
 */
#include "tests/reference/reference_files.h"

#include <gif_lib.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

#include <jpeglib.h>

#include <algorithm>
#include <vector>

#include "tests/reference/tiff_memory.h"

namespace {

// A colour for every pixel that differs from its neighbours, so that the
// encoders' output has detail in every row.
uint8_t Sample(uint32_t x, uint32_t y, int channel) {
    // The product term keeps one row from being a shifted copy of another; the cast keeps the low
    // 8 bits. For x = 5, y = 3, channel 1: 35 + 39 + 85 + 3 = 162. For x = 100, y = 50, channel 2:
    // 2770, stored as 210.
    return static_cast<uint8_t>(x * 7 + y * 13 + channel * 85 + ((x * y) >> 2));
}

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// Empty but needed: given a null flush function, libpng would use its stdio one, which takes the
// string's pointer for a FILE.
void PngFlush(png_structp) {}

}  // namespace

std::string EncodePng(uint32_t width, uint32_t height, bool indexed, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 8), 40};
    if (indexed) png_set_PLTE(png, info, palette, 16);
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("written by libpng");
    // Set before png_write_info, so the text chunk lands ahead of the image data.
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    // The whole image is held at once because png_write_image takes every row's pointer and, for
    // Adam7, goes over them seven times.
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(size_t{width} * (indexed ? 1 : 3)));
    std::vector<png_bytep> pointers;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (indexed) {
                // The low four bits keep the index within the 16 palette entries: a sample of 162
                // becomes 2.
                rows[y][x] = Sample(x, y, 0) & 15;
            } else {
                for (int c = 0; c < 3; ++c) rows[y][3 * x + c] = Sample(x, y, c);
            }
        }
        pointers.push_back(rows[y].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeJpeg(uint32_t width, uint32_t height, bool progressive, int restartRows) {
    jpeg_compress_struct info = {};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates this buffer and may replace it as it grows. Pointer and size are final
    // after jpeg_finish_compress, and freeing it is left to this function.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs `in_color_space` set already, and resets the other parameters, so quality, progression
    // and restarts must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t{width} * 3);
    // jpeg_write_scanlines advances `next_scanline`, which also serves as the row's y.
    while (info.next_scanline < height) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, info.next_scanline, c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

std::string EncodeTiff(uint32_t width, uint32_t height, uint16_t compression, uint32_t rowsPerStrip, bool tiled) {
    TiffMemoryFile file;
    TIFF* tiff = OpenTiffInMemory(&file, "w", nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    const auto pixel = [](uint32_t x, uint32_t y, unsigned char* out) {
        for (int c = 0; c < 3; ++c) out[c] = Sample(x, y, c);
    };
    // `rowsPerStrip` has no effect on a tiled file.
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        std::vector<unsigned char> tile(16 * 16 * 3);
        for (uint32_t top = 0; top < height; top += 16) {
            for (uint32_t left = 0; left < width; left += 16) {
                // Cleared for each tile, so that the part past the image's edge is zero and not
                // left over from the last tile. At width 20 the second tile fills columns 0 to 3
                // and leaves 4 to 15 zero.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = 0; y < 16 && top + y < height; ++y) {
                    for (uint32_t x = 0; x < 16 && left + x < width; ++x) pixel(left + x, top + y, &tile[3 * (16 * y + x)]);
                }
                TIFFWriteTile(tiff, tile.data(), left, top, 0, 0);
            }
        }
    } else {
        // The last strip may be shorter: 10 rows at 4 a strip make strips of 4, 4 and 2.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        std::vector<unsigned char> row(size_t{width} * 3);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) pixel(x, y, &row[3 * x]);
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
    }
    // Closing writes out the last strip and the directory, so `file.bytes` is taken after it.
    TIFFClose(tiff);
    return file.bytes;
}

namespace {

// giflib takes any count other than the one asked for as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
    return count;
}

}  // namespace

std::string EncodeGif(uint32_t width, uint32_t height, int frames) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = {static_cast<GifByteType>(i * 16), static_cast<GifByteType>(255 - i * 8), 40};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // Chooses GIF89a, which the comment extension belongs to. It must come before
    // EGifPutScreenDesc, which writes the version.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 4, 0, map);
    const char comment[] = "written by giflib";
    EGifPutComment(gif, comment);
    std::vector<GifPixelType> line(width);
    for (int frame = 0; frame < frames; ++frame) {
        EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
        for (uint32_t y = 0; y < height; ++y) {
            // Shifts the colours by 3 a frame, so successive frames differ: a sample of 162 gives
            // index 2 in frame 0 and 5 in frame 1.
            for (uint32_t x = 0; x < width; ++x) line[x] = (Sample(x, y, 0) + frame * 3) & 15;
            EGifPutLine(gif, line.data(), static_cast<int>(width));
        }
    }
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the map for the screen descriptor, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    return out;
}
