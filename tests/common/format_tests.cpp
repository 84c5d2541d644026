// The host's walks of image files, over files made byte by byte: whole files
// of each format and of each header kind, files cut or lengthened, every
// length and offset field at its limits (0, the file's end, 2^31, 2^32 - 1),
// and the metadata each walk reads and each writer puts back. Built natively
// and into the 32-bit test program, where lengths and offsets wrap sooner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/format/bmp_format.h"
#include "host/format/gif_format.h"
#include "host/format/byte_source.h"
#include "host/format/carried_metadata.h"
#include "host/format/icc_profile.h"
#include "host/format/image_format.h"
#include "host/format/jpeg_format.h"
#include "host/format/metadata_splice.h"
#include "host/format/png_format.h"
#include "host/format/tiff_format.h"
#include "host/format/written_check.h"
#include "host/format/zlib_stream.h"
#include "tests/common/image_bytes.h"

namespace {

using namespace image_bytes;

// The source over `bytes` is a temporary that ends with the call, so a test that passes the facts
// on to DecoderInput or BmpForDecoder makes a new source over the same bytes. The depth defaults
// to Whole, the walk whose damage texts the tests compare; Size is named where the short walk is
// meant.
FileFacts Walk(const std::string& bytes, WalkDepth depth = WalkDepth::Whole) {
    return WalkFile(MemoryBytes(bytes), depth);
}

// Cuts each wide character to one char, which leaves ASCII text as it is; a character outside that
// range would come out as some other byte. The names and damage texts compared here are ASCII, and
// as narrow strings they print readably when an expectation fails.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// `file` with the 4 bytes at `at` replaced by `value` (big- or little-endian).
std::string Patched(std::string file, size_t at, const std::string& value) { return file.replace(at, value.size(), value); }

// The width and height are what the walk must report even for a damaged file, and 0 x 0 where it
// stops before it knows them. They are magnitudes: a top-down BMP of height -2 is expected as 2,
// and a width of -2^31 as 0x80000000, which fits because the fields are unsigned.
struct WalkCase {
    const char* what;
    std::string bytes;
    const char* format;  // "" for none the host knows
    const char* damage;  // "" for whole; else the start of why not
    uint32_t width, height;
};

// The cases cut, patch or extend whole files, so their offsets follow each format's layout. In a
// PNG the signature takes 8 bytes and IHDR 25: the first chunk's type is at 12, a chunk added
// after IHDR begins at 33, and its CRC lies 8 bytes plus its data's length further on, at 33 + 8 +
// 3 for the 3-byte palette. A cut at 28 falls within IHDR's 13 bytes of data, which end at 29, and
// a cut at 31 within its CRC.
std::vector<WalkCase> WalkCases() {
    // In the TIFF an 8-byte header and 6 bytes of pixels come before the directory, so the entry
    // count is at 14 and entry n, from 0, at 16 + 12 * n, with its type at +2, its count at +4 and
    // its value at +8. The cases patch entry 0 (the width), 2 (bits per sample), 5 (strip
    // offsets), 6 (samples per pixel) and 7 (strip byte counts). Giving entry 7 the tag 263 takes
    // the byte counts away and moves nothing else.
    const std::string png = Png(3, 2), jpeg = Jpeg(5, 4), tiff = Tiff(3, 2), bmp = Bmp(3, 2), gif = Gif(6, 7);
    // IEND takes the last 12 bytes and IDAT the 23 before it: 12 of length, type and CRC, and 11
    // of data. A length of size - idat - 12 = 23 makes the data run over its own CRC and IEND's
    // length and type, with IEND's CRC read as its own, so the chunk still fits the file and only
    // the CRC tells. 2^31 - 1 is the largest length PNG allows and reads as a cut file; from 2^31
    // on the length itself is refused.
    const size_t idat = png.size() - 12 - 23;  // IDAT's length field
    // The file ends in 9 bytes of scan data and the 2 of EOI. At its start SOI takes 2 bytes, so
    // APP0's marker code is at 3 and its length at 4; that length counts its own 2 bytes, which
    // puts 0 and 1 out of range. Cases that add a scan or a frame header first drop the last 2
    // bytes, then append an EOI of their own.
    const size_t firstScanByte = jpeg.size() - 11;
    // In the GIF 19 bytes of header, screen and colour table come before an 8-byte extension; the
    // image that follows has its width at +5 and its code size at +10. The frame holds one pixel
    // whatever the screen's size, so a width of 3 leaves 1 of 3 pixels. A BMP keeps its pixel
    // offset at 10, width at 18 and height at 22. A row of one 24-bit pixel is 3 bytes and 1 of
    // padding: a file short of 1 byte is whole, one short of 2 is cut.
    return {
        {"PNG", png, "PNG", "", 3, 2},
        {"PNG with bytes after IEND", png + std::string(5000, 'x'), "PNG", "", 3, 2},
        {"PNG without IEND", png.substr(0, png.size() - 12), "PNG", "it ends before its IEND chunk", 3, 2},
        {"PNG cut inside IDAT", png.substr(0, png.size() - 20), "PNG", "it ends inside its IDAT chunk", 3, 2},
        {"PNG of its signature only", png.substr(0, 8), "PNG", "it ends inside its header", 0, 0},
        {"PNG without IDAT", Png(3, 2).erase(idat, 23), "PNG", "it holds no image data", 3, 2},
        {"PNG whose first chunk is not IHDR", Patched(png, 12, "IDAT"), "PNG", "it does not begin with its IHDR", 0, 0},
        {"PNG chunk length 0 past its data", Patched(png, idat, Big(0, 4)), "PNG", "its IDAT chunk is damaged", 3, 2},
        {"PNG chunk length to the file's end", Patched(png, idat, Big(static_cast<uint32_t>(png.size() - idat - 12), 4)),
         "PNG", "its IDAT chunk is damaged (its CRC does not match)", 3, 2},
        {"PNG whose palette's CRC is wrong", Patched(Png(3, 2, {{"PLTE", Bytes({1, 2, 3})}}), 33 + 8 + 3, Big(0, 4)), "PNG",
         "its PLTE chunk is damaged (its CRC does not match)", 3, 2},
        {"PNG whose ancillary chunk's CRC is wrong", Patched(Png(3, 2, {{"tEXt", "a\0b"}}), 33 + 8 + 3, Big(0, 4)), "PNG",
         "", 3, 2},
        {"PNG cut inside its IHDR's data", png.substr(0, 28), "PNG", "it ends inside its header", 0, 0},
        {"PNG with a chunk type that is not four letters", Png(3, 2, {{"t\xC5Xt", "a"}}), "PNG",
         "a chunk's type is not four letters", 3, 2},
        {"PNG cut inside its IHDR's CRC", png.substr(0, 31), "PNG", "it ends inside its IHDR chunk", 3, 2},
        {"PNG chunk length 2^31 - 1", Patched(png, idat, Big(0x7FFFFFFF, 4)), "PNG", "it ends inside its IDAT", 3, 2},
        {"PNG chunk length 2^31", Patched(png, idat, Big(0x80000000u, 4)), "PNG", "its IDAT chunk's length is out of range", 3, 2},
        {"PNG chunk length 2^32 - 12", Patched(png, idat, Big(0xFFFFFFF4u, 4)), "PNG", "its IDAT chunk's length is out", 3, 2},
        {"PNG chunk length 2^32 - 1", Patched(png, idat, Big(0xFFFFFFFFu, 4)), "PNG", "its IDAT chunk's length is out", 3, 2},

        {"JPEG", jpeg, "JPEG", "", 5, 4},
        {"JPEG with kilobytes after EOI", jpeg + std::string(4096, '\x5A'), "JPEG", "", 5, 4},
        {"JPEG with three bytes after EOI", jpeg + "abc", "JPEG", "", 5, 4},
        {"JPEG with a thumbnail's EOI inside its EXIF", Jpeg(5, 4, {{0xE1, std::string("Exif\0\0", 6) + Bytes({0xFF, 0xD9})}}),
         "JPEG", "", 5, 4},
        {"JPEG cut inside its scan", jpeg.substr(0, jpeg.size() - 3), "JPEG", "it ends inside its image data", 5, 4},
        {"JPEG cut after its scan header", jpeg.substr(0, firstScanByte), "JPEG", "it ends inside its image data", 5, 4},
        {"JPEG cut inside its frame header", jpeg.substr(0, jpeg.find(Bytes({0xFF, 0xC0})) + 6), "JPEG",
         "it ends inside its frame header", 0, 0},
        {"progressive JPEG: tables and a second scan after the first",
         Patched(jpeg, jpeg.find(Bytes({0xFF, 0xC0})) + 1, Bytes({0xC2})).substr(0, jpeg.size() - 2) +
             JpegSegment(0xC4, std::string(17, '\0')) + JpegSegment(0xDA, Bytes({1, 1, 0, 1, 63, 0})) + Bytes({0x11, 0xFF, 0xD9}),
         "JPEG", "", 5, 4},
        {"baseline JPEG with a second scan of its component",
         jpeg.substr(0, jpeg.size() - 2) + JpegSegment(0xDA, Bytes({1, 1, 0, 1, 63, 0})) + Bytes({0x11, 0xFF, 0xD9}),
         "JPEG", "a scan repeats a component of its sequential image", 5, 4},
        {"JPEG segment length 0", Patched(jpeg, 4, Big(0, 2)), "JPEG", "its APP0 segment's length is out of range", 0, 0},
        {"JPEG segment length 1", Patched(jpeg, 4, Big(1, 2)), "JPEG", "its APP0 segment's length is out of range", 0, 0},
        {"JPEG segment length 0xFFFF past its end", Patched(jpeg, 4, Big(0xFFFF, 2)), "JPEG", "it ends inside its APP0", 0, 0},
        {"JPEG with a scan before its frame header", Bytes({0xFF, 0xD8}) + JpegSegment(0xDA, Bytes({1, 1, 0, 0, 63, 0})) + "\x01\xFF\xD9",
         "JPEG", "its image data comes before its frame header", 0, 0},
        {"JPEG of SOI and EOI", Bytes({0xFF, 0xD8, 0xFF, 0xD9}), "JPEG", "it ends before its image data", 0, 0},
        {"JPEG with no marker after a segment", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0x00, 0x00}), "JPEG", "a marker is missing", 0, 0},
        {"JPEG with a reserved marker", Patched(jpeg, 3, Bytes({0x60})), "JPEG", "it holds a marker of no known kind (0x60)", 0, 0},
        {"JPEG with an extension's marker", Patched(jpeg, 3, Bytes({0xFB})), "JPEG", "it holds a marker of no known kind (0xFB)", 0, 0},
        {"JPEG with a second SOI", Bytes({0xFF, 0xD8}) + jpeg, "JPEG", "it holds a second start-of-image marker", 0, 0},
        {"JPEG with a second frame header", jpeg.substr(0, jpeg.size() - 2) + JpegSegment(0xC0, Bytes({8, 0, 4, 0, 5, 1, 1, 0x11, 0})) +
             Bytes({0xFF, 0xD9}), "JPEG", "it holds a second frame header", 5, 4},
        {"JPEG with three codes of one bit", Patched(jpeg, jpeg.find(Bytes({0xFF, 0xC4})) + 5, Bytes({3})), "JPEG",
         "its Huffman tables are damaged", 5, 4},
        {"JPEG with a DC arithmetic condition whose low bound is above its high",
         jpeg.substr(0, jpeg.find(Bytes({0xFF, 0xDA}))) + JpegSegment(0xCC, Bytes({0x00, 0x05})) + jpeg.substr(jpeg.find(Bytes({0xFF, 0xDA}))),
         "JPEG", "its arithmetic coding conditions are damaged", 5, 4},
        {"JPEG with an arithmetic condition for a table class it cannot have",
         jpeg.substr(0, jpeg.find(Bytes({0xFF, 0xDA}))) + JpegSegment(0xCC, Bytes({0x20, 0x01})) + jpeg.substr(jpeg.find(Bytes({0xFF, 0xDA}))),
         "JPEG", "its arithmetic coding conditions are damaged", 5, 4},
        {"JPEG whose frame uses a table it does not define", Patched(jpeg, jpeg.find(Bytes({0xFF, 0xDB})) + 4, Bytes({1})),
         "JPEG", "a scan needs quantisation table 0, which it does not define", 5, 4},
        {"JPEG whose scan names no component of its frame", Patched(jpeg, jpeg.find(Bytes({0xFF, 0xDA})) + 5, Bytes({9})),
         "JPEG", "a scan names a component its frame does not have", 5, 4},

        {"TIFF", tiff, "TIFF", "", 3, 2},
        {"TIFF whose strip runs past its end", Patched(tiff, 8 + 6 + 2 + 12 * 5 + 8, Little(static_cast<uint32_t>(tiff.size() - 3), 4)), "TIFF",
         "it ends inside its image data (strip 1 of 1)", 3, 2},
        {"big-endian TIFF", std::string("MM\0*", 4) + Big(8, 4) + Big(1, 2) + Big(256, 2) + Big(3, 2) + Big(1, 4) + Big(9, 2) +
                                Big(0, 2) + Big(0, 4),
         "TIFF", "it has no image data", 9, 0},
        {"TIFF whose strip lies past its end", Patched(tiff, 8 + 6 + 2 + 12 * 5 + 8, Little(0xFFFFFFFFu, 4)),
         "TIFF", "it ends inside its image data (strip 1 of 1)", 3, 2},
        {"TIFF strip size 2^31", Patched(tiff, 8 + 6 + 2 + 12 * 7 + 8, Little(0x80000000u, 4)), "TIFF",
         "it ends inside its image data", 3, 2},
        {"TIFF directory at 0", Patched(tiff, 4, Little(0, 4)), "TIFF", "a directory's offset is out of range", 0, 0},
        {"TIFF directory at the file's end", Patched(tiff, 4, Little(static_cast<uint32_t>(tiff.size()), 4)), "TIFF",
         "it ends before a directory", 0, 0},
        {"TIFF directory at 2^31", Patched(tiff, 4, Little(0x80000000u, 4)), "TIFF", "it ends before a directory", 0, 0},
        {"TIFF directory at 2^32 - 1", Patched(tiff, 4, Little(0xFFFFFFFFu, 4)), "TIFF", "it ends before a directory", 0, 0},
        {"TIFF directory of 65535 entries", Patched(tiff, 14, Little(0xFFFF, 2)), "TIFF", "it ends inside a directory", 0, 0},
        {"TIFF strip offsets of 2^30 values", Patched(tiff, 8 + 6 + 2 + 12 * 5 + 4, Little(0x40000000u, 4)), "TIFF",
         "a directory entry points past its end", 3, 2},
        {"TIFF cut inside its directory", tiff.substr(0, tiff.size() - 10), "TIFF", "it ends inside a directory", 0, 0},
        {"TIFF cut inside its next directory's offset", tiff.substr(0, tiff.size() - 2), "TIFF", "it ends inside a directory", 0, 0},
        {"TIFF of one-row strips with one strip", Tiff(3, 2, {{278, 3, 1, 1}}), "TIFF", "it has 1 strip where its size needs 2", 3, 2},
        {"TIFF of separate planes with one strip", Tiff(3, 2, {{284, 3, 1, 2}}).replace(8 + 6 + 2 + 12 * 6 + 8, 2, Little(3, 2)),
         "TIFF", "it has 1 strip where its size needs 3", 3, 2},
        {"TIFF whose strip holds fewer bytes than its rows", Patched(tiff, 8 + 6 + 2 + 12 * 7 + 8, Little(5, 4)), "TIFF",
         "its strip 1 of 1 holds 5 bytes where its rows need 6", 3, 2},
        {"TIFF without byte counts whose strip lies past its end", Patched(Patched(tiff, 8 + 6 + 2 + 12 * 7, Little(263, 2)),
         8 + 6 + 2 + 12 * 5 + 8, Little(static_cast<uint32_t>(tiff.size() - 3), 4)), "TIFF",
         "it ends inside its image data (strip 1 of 1)", 3, 2},
        {"TIFF without byte counts", Patched(tiff, 8 + 6 + 2 + 12 * 7, Little(263, 2)), "TIFF", "", 3, 2},
        {"TIFF whose values lie inside its header", Tiff(3, 2, {{270, 2, 8, 2}}), "TIFF",
         "its tag 270's values lie inside its header", 3, 2},
        {"TIFF whose width is a signed byte", Patched(tiff, 8 + 6 + 2 + 2, Little(6, 2)), "TIFF", "", 3, 2},
        {"TIFF without byte counts, of 16384-bit samples", Patched(Patched(tiff, 8 + 6 + 2 + 12 * 7, Little(263, 2)),
         8 + 6 + 2 + 12 * 2 + 8, Little(16384, 2)), "TIFF", "it ends inside its image data (strip 1 of 1)", 3, 2},
        {"LZW TIFF whose strip holds fewer bytes than its rows", Patched(Tiff(3, 2, {}, "", 5), 8 + 6 + 2 + 12 * 7 + 8, Little(5, 4)),
         "TIFF", "", 3, 2},
        {"TIFF in one tile", Tiff(3, 2, {{322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, 1, 8}, {325, 4, 1, 6}}), "TIFF",
         "its tile 1 of 1 holds 6 bytes where its rows need 256", 3, 2},
        {"TIFF wider than its tiles", Tiff(20, 1, {{322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, 1, 8}, {325, 4, 1, 256}}), "TIFF",
         "it has 1 tile where its size needs 2", 20, 1},

        {"BMP, 40-byte header", bmp, "BMP", "", 3, 2},
        {"BMP, OS/2's 12-byte header", Bmp(3, 2, 12), "BMP", "", 3, 2},
        {"BMP, 52-byte header", Bmp(3, 2, 52), "BMP", "", 3, 2},
        {"BMP, 56-byte header", Bmp(3, 2, 56), "BMP", "", 3, 2},
        {"BMP, 108-byte header", Bmp(3, 2, 108), "BMP", "", 3, 2},
        {"BMP, 124-byte header", Bmp(3, 2, 124), "BMP", "", 3, 2},
        {"BMP, top-down", Bmp(3, -2), "BMP", "", 3, 2},
        {"BMP whose last row's padding is missing", Bmp(1, 3).substr(0, Bmp(1, 3).size() - 1), "BMP", "", 1, 3},
        {"BMP cut in its last row", Bmp(1, 3).substr(0, Bmp(1, 3).size() - 2), "BMP", "it ends before its last row", 1, 3},
        {"BMP whose pixels begin inside its header", Patched(bmp, 10, Little(14 + 20, 4)), "BMP",
         "its pixels would begin inside its headers", 3, 2},
        {"BMP whose pixels begin inside its colour table", Patched(BmpRle(2, 1, Bytes({2, 1, 0, 1})), 10, Little(14 + 40 + 4, 4)),
         "BMP", "its pixels would begin inside its headers or colour table", 2, 1},
        {"RLE8 BMP", BmpRle(2, 2, Bytes({2, 1, 0, 0, 2, 0, 0, 1})), "BMP", "", 2, 2},
        {"RLE8 BMP of literal pixels, padded", BmpRle(3, 1, Bytes({0, 3, 1, 0, 1, 0, 0, 1})), "BMP", "", 3, 1},
        {"RLE8 BMP whose stream ends with its last row", BmpRle(2, 2, Bytes({2, 1, 0, 0, 2, 0})), "BMP", "", 2, 2},
        {"RLE8 BMP with a delta inside the image", BmpRle(4, 3, Bytes({0, 2, 1, 2, 2, 1, 0, 1})), "BMP", "", 4, 3},
        {"RLE4 BMP", BmpRle(3, 1, Bytes({0, 3, 0x10, 0x10, 0, 1}), 4), "BMP", "", 3, 1},
        {"RLE8 BMP that ends its bitmap early", BmpRle(2, 2, Bytes({2, 1, 0, 0, 0, 1})), "BMP",
         "its compressed pixels end after 1 of its 2 rows", 2, 2},
        {"RLE8 BMP taller than its stream", BmpRle(2, 1000000, Bytes({2, 1, 0, 0, 2, 0, 0, 0})), "BMP",
         "its compressed pixels end after 2 of its 1000000 rows", 2, 1000000},
        {"RLE8 BMP with a run past its row", BmpRle(2, 2, Bytes({3, 1, 0, 1})), "BMP",
         "its compressed pixels run past the end of row 1", 2, 2},
        {"RLE8 BMP with literal pixels past its row", BmpRle(2, 1, Bytes({0, 3, 1, 0, 1, 0, 0, 1})), "BMP",
         "its compressed pixels run past the end of row 1", 2, 1},
        {"RLE8 BMP with a delta past its row", BmpRle(2, 2, Bytes({0, 2, 3, 0, 0, 1})), "BMP",
         "its compressed pixels run past the end of row 1", 2, 2},
        {"RLE8 BMP with a delta past its height", BmpRle(2, 2, Bytes({0, 2, 0, 3, 0, 1})), "BMP",
         "its compressed pixels hold more rows than its height of 2", 2, 2},
        {"RLE8 BMP with more rows than its height", BmpRle(2, 1, Bytes({2, 1, 0, 0, 2, 1, 0, 1})), "BMP",
         "its compressed pixels hold more rows than its height of 1", 2, 1},
        {"RLE8 BMP cut inside literal pixels", BmpRle(4, 1, Bytes({0, 4, 1, 0})), "BMP", "it ends inside its compressed pixels", 4, 1},
        {"RLE8 BMP cut inside a delta", BmpRle(4, 2, Bytes({0, 2, 1})), "BMP", "it ends inside its compressed pixels", 4, 2},
        {"BMP, OS/2 header, cut in a row", Bmp(5, 5, 12).substr(0, Bmp(5, 5, 12).size() - 2), "BMP", "it ends before its last row", 5, 5},
        {"BMP cut inside its header", bmp.substr(0, 30), "BMP", "it ends inside its header", 0, 0},
        {"BMP pixels at 2^32 - 1", Patched(bmp, 10, Little(0xFFFFFFFFu, 4)), "BMP", "its pixels would begin past its end", 3, 2},
        {"BMP pixels at the file's end", Patched(bmp, 10, Little(static_cast<uint32_t>(bmp.size()), 4)), "BMP",
         "it ends before its last row", 3, 2},
        {"BMP of width -2^31", Patched(bmp, 18, Little(0x80000000u, 4)), "BMP", "it ends before its last row", 0x80000000u, 2},
        {"BMP of height 2^31 - 1", Patched(bmp, 22, Little(0x7FFFFFFF, 4)), "BMP", "it ends before its last row", 3, 0x7FFFFFFF},

        {"GIF", gif, "GIF", "", 6, 7},
        {"GIF with bytes after its trailer", gif + std::string(300, '\0'), "GIF", "", 6, 7},
        {"GIF without its trailer", gif.substr(0, gif.size() - 1), "GIF", "", 6, 7},
        {"GIF cut after its screen", gif.substr(0, 19), "GIF", "it ends before its trailer", 6, 7},
        {"GIF cut inside its second frame", Gif(6, 7, 2).substr(0, Gif(6, 7, 2).size() - 4), "GIF", "", 6, 7},
        {"GIF cut inside the extension of its second frame", Gif(6, 7, 2).substr(0, Gif(6, 7, 1).size() + 2), "GIF", "", 6, 7},
        {"GIF cut inside its image", gif.substr(0, gif.size() - 3), "GIF", "it ends inside an image", 6, 7},
        {"GIF cut inside an extension", gif.substr(0, 19 + 4), "GIF", "it ends inside an extension", 6, 7},
        {"GIF sub-block longer than the file", Patched(gif, gif.size() - 5, Bytes({255})), "GIF", "it ends inside an image", 6, 7},
        {"GIF with a block of no kind", Patched(gif, 19, "?"), "GIF", "it holds a block of no known kind", 6, 7},
        {"GIF of no image", std::string(gif.substr(0, 19)) + ";", "GIF", "it holds no image", 6, 7},
        {"GIF whose image holds fewer pixels than it declares", Patched(gif, 19 + 8 + 5, Little(3, 2)), "GIF",
         "its first image's data ends after 1 of its 3 pixels", 6, 7},
        {"GIF of code size 12", Patched(gif, 19 + 8 + 10, Bytes({12})), "GIF", "its first image's code size is out of range", 6, 7},
        {"GIF cut inside its screen", gif.substr(0, 10), "GIF", "it ends inside its header", 0, 0},

        {"no format", "not an image at all", "", "", 0, 0},
        {"empty", "", "", "", 0, 0},
    };
}

// Runs the table twice, once to the end of each file and once for the size alone. The expectations
// do not stop the loop, so one run reports on every case, and c.what tells which one failed.
TEST(FormatWalk, TellsWholeFilesFromCutAndDamagedOnes) {
    for (const WalkCase& c : WalkCases()) {
        const FileFacts facts = Walk(c.bytes);
        // A file of no known format has a null format pointer, which must not be followed; it is
        // compared as the empty name the table gives for it.
        EXPECT_EQ(facts.format == nullptr ? "" : Narrow(facts.format->name), c.format) << c.what;
        // An expected text of "" needs a check of its own: the empty string begins any text, so
        // the prefix match below would accept whatever damage the walk reported.
        if (*c.damage == '\0') {
            EXPECT_EQ(Narrow(facts.damage), "") << c.what;
        } else {
            // rfind from position 0 can match only at the start, so this is a prefix test. The
            // expected "it ends inside its IDAT" accepts the longer "it ends inside its IDAT
            // chunk", and the whole text is printed on a failure.
            EXPECT_EQ(Narrow(facts.damage).rfind(c.damage, 0), 0u) << c.what << ": " << Narrow(facts.damage);
        }
        // Checked for damaged files as well: a fault found after the header must not take the size
        // away, as in a PNG cut inside IDAT, which still reports 3 x 2.
        EXPECT_EQ(facts.width, c.width) << c.what;
        EXPECT_EQ(facts.height, c.height) << c.what;
        // The size is read from the header alone, and a short walk tells no damage.
        const FileFacts size = Walk(c.bytes, WalkDepth::Size);
        // Left out where the table expects no size, and where the short walk itself met damage in
        // the header or directory and so may have no size to compare.
        if (c.width != 0 && size.damage.empty()) {
            // The width is widened before the product. For the BMP of width 2^31 and height 2 the
            // product is 2^32, which would wrap to 0 in 32 bits. The big-endian TIFF with no
            // height gives 0 pixels on both sides.
            EXPECT_EQ(size.Pixels(), uint64_t{c.width} * c.height) << c.what;
        }
    }
}

// A scan's data runs through every restart marker, RST0 to RST7, to the
// marker that ends it.
TEST(FormatWalk, AJpegScanRunsThroughEveryRestartMarker) {
    const std::string jpeg = Jpeg(5, 4);
    // Finds the restart marker inside the scan data by its two bytes; the second one, at restart +
    // 1, is the marker code that the loop replaces.
    const size_t restart = jpeg.find(Bytes({0xFF, 0xD0}));
    // Must stop the test here: npos + 1 wraps to 0, so without a match the loop would overwrite
    // the first byte of SOI and test something else.
    ASSERT_NE(restart, std::string::npos);
    // Each of the eight codes stands alone in its scan, so the walk is also shown to accept a
    // restart marker whose number is not the first of the sequence.
    for (int marker = 0xD0; marker <= 0xD7; ++marker) {
        std::string scan = jpeg;
        scan[restart + 1] = static_cast<char>(marker);
        EXPECT_EQ(Narrow(Walk(scan).damage), "") << std::hex << marker;
    }
    std::string ended = jpeg;
    ended[restart + 1] = static_cast<char>(0xD8);  // SOI inside a scan ends it
    // The check that gives the loop its meaning: a walk that skipped over any marker in a scan
    // would pass all eight rounds above, but would find no damage here either.
    EXPECT_NE(Narrow(Walk(ended).damage), "");
}

TEST(FormatWalk, CountsFramesAndPages) {
    EXPECT_EQ(Walk(Gif(4, 4, 3)).frames, 3u);
    EXPECT_EQ(Walk(Gif(4, 4, 1)).frames, 1u);
    // A GIF cut in a later frame or missing its trailer: its decoder is given
    // the whole frames and a trailer; a cut frame is counted and named.
    const std::string three = Gif(4, 4, 3), one = Gif(4, 4, 1);
    // Takes off the trailer and the last 3 bytes of the third frame, so that frame has begun but
    // is not complete.
    const std::string cut = three.substr(0, three.size() - 4);
    FileFacts facts = Walk(cut);
    EXPECT_EQ(facts.frames, 3u);
    EXPECT_EQ(Narrow(facts.cutFrames), "its frame 3 is cut short");
    // The decoder's bytes equal a GIF built with two frames, to the byte: the cut frame is taken
    // out entirely and a trailer is set after the second. The count of 3 above therefore tells
    // what the file holds, not what the decoder is given.
    EXPECT_EQ(DecoderInput(MemoryBytes(cut), facts), Gif(4, 4, 2));
    facts = Walk(three.substr(0, three.size() - 1));
    EXPECT_EQ(facts.frames, 3u);
    // Without its trailer the file still holds three whole frames, so none is named as cut, and
    // the decoder's bytes are those of the complete file with the trailer put back.
    EXPECT_EQ(Narrow(facts.cutFrames), "");
    EXPECT_EQ(DecoderInput(MemoryBytes(three.substr(0, three.size() - 1)), facts), three);
    // A gifEndsAt of 0 marks a GIF that needs no mending. The empty result of DecoderInput then
    // means that the file's own bytes are to be used, not that there is nothing to decode.
    EXPECT_EQ(Walk(one).gifEndsAt, 0u);
    EXPECT_EQ(DecoderInput(MemoryBytes(one), Walk(one)), "") << "a whole GIF goes to the decoder as it is";
    // An animated PNG's frames, from its acTL chunk.
    EXPECT_EQ(Walk(Png(2, 2, {{"acTL", Big(5, 4) + Big(0, 4)}})).frames, 5u);
    // A PNG without acTL counts as one frame, not as none.
    EXPECT_EQ(Walk(Png(2, 2)).frames, 1u);
    // More pages than are counted: said as more.
    std::string pages = Tiff(1, 1);
    // The first added page will begin where the file now ends, and the last 4 bytes of the file
    // hold the next directory's offset, so the chain is joined by replacing them.
    uint32_t next = static_cast<uint32_t>(pages.size());
    pages.replace(pages.size() - 4, 4, Little(next, 4));
    for (int page = 0; page < 5000; ++page) {
        // A page is 18 bytes: 2 for the entry count, 12 for its one entry and 4 for the next
        // offset. Moving `next` on first makes it the place right after the page being added,
        // which is where the following page goes; the last page writes 0 to end the chain.
        next += 18;
        pages += Little(1, 2) + TiffEntry(256, 3, 1, 1) + Little(page == 4999 ? 0 : next, 4);
    }
    const FileFacts many = Walk(pages);
    // The file holds 5001 pages, the first and the 5000 added. The count stops at 4096, and
    // framesCapped is what tells this from a file of exactly 4096 pages. The added pages have a
    // width and no image data, so only the count is looked at here, not the damage.
    EXPECT_EQ(many.frames, 4096u);
    EXPECT_TRUE(many.framesCapped);
    EXPECT_FALSE(Walk(Tiff(1, 1)).framesCapped);
    // Three pages, the last pointing back at the second: counted once each.
    std::string tiff = Tiff(1, 1);
    // The two added directories of 18 bytes follow each other. The chain runs first, second, third
    // and back to second, so a walk that did not remember where it had been would count pages
    // round the loop up to its cap.
    const uint32_t second = static_cast<uint32_t>(tiff.size()), third = second + 18;
    tiff.replace(tiff.size() - 4, 4, Little(second, 4));
    tiff += Little(1, 2) + TiffEntry(256, 3, 1, 1) + Little(third, 4);
    tiff += Little(1, 2) + TiffEntry(256, 3, 1, 1) + Little(second, 4);
    EXPECT_EQ(Walk(tiff).frames, 3u);
}

TEST(FormatWalk, BmpsThePlatformRefusesAreMadeTheEquivalentOne) {
    for (uint32_t header : {12u, 40u, 52u, 56u, 108u, 124u}) {
        const FileFacts facts = Walk(Bmp(3, 2, header));
        // Only the 52- and 56-byte headers are marked for rewriting; the other four go to the
        // decoder as they are, and marking one of them would change a file that needs no change.
        EXPECT_EQ(facts.bmpHeaderForDecoder, header == 52 || header == 56) << header;
    }
    for (uint32_t header : {52u, 56u}) {
        // Builds a 32-bit image with its colour masks inside the header. The file header takes 14
        // bytes, so the compression field is at 30 and the red, green and blue masks at 54, 58 and
        // 62. The alpha mask at 66 exists only in the 56-byte header; in the 52-byte one the
        // pixels would already begin there.
        std::string bmp = Bmp(3, 2, header, 32);
        bmp.replace(30, 4, Little(header == 56 ? 6 : 3, 4));  // BI_ALPHABITFIELDS, BI_BITFIELDS
        bmp.replace(54, 12, Little(0xFF0000, 4) + Little(0xFF00, 4) + Little(0xFF, 4));
        if (header == 56) bmp.replace(66, 4, Little(0xFF000000u, 4));
        // The new file holds the same image under a 108-byte header, so it grows by the
        // difference: 56 bytes for a header of 52, and 52 bytes for one of 56. The pixel offset
        // must move along, to 14 + 108 = 122, or the decoder would read header bytes as pixels.
        const std::string made = BmpForDecoder(MemoryBytes(bmp), Walk(bmp));
        const FileFacts facts = Walk(made);
        EXPECT_EQ(Narrow(facts.damage), "") << header;
        EXPECT_EQ(made.size(), bmp.size() + 108 - header);
        EXPECT_EQ(made.substr(14, 4), Little(108, 4));
        EXPECT_EQ(made.substr(30, 4), Little(3, 4)) << "BI_BITFIELDS, which the 108-byte header takes with alpha";
        // All four masks are compared at once. A 52-byte header has no alpha mask, so the new
        // header must hold 0 there, meaning no alpha, rather than the first 4 bytes of the pixels.
        EXPECT_EQ(made.substr(54, 16), Little(0xFF0000, 4) + Little(0xFF00, 4) + Little(0xFF, 4) +
                                           Little(header == 56 ? 0xFF000000u : 0, 4));
        // The pixels are the last 3 * 2 * 4 = 24 bytes of both files, since a row of 32-bit pixels
        // needs no padding.
        EXPECT_EQ(made.substr(made.size() - 3 * 2 * 4), bmp.substr(bmp.size() - 3 * 2 * 4)) << "the pixels";
        EXPECT_EQ(made.substr(10, 4), Little(14 + 108, 4));
    }
    // The last row's padding, which holds no pixel, given back to the decoder.
    const std::string unpadded = Bmp(1, 3).substr(0, Bmp(1, 3).size() - 1);
    // The walk calls this file whole although its last byte is missing. It records how many
    // padding bytes the decoder is to be given, here 1, and DecoderInput appends that many zeros;
    // the complete file needs 0.
    const FileFacts facts = Walk(unpadded);
    EXPECT_EQ(facts.bmpPaddingForDecoder, 1u);
    EXPECT_EQ(DecoderInput(MemoryBytes(unpadded), facts), unpadded + std::string(1, '\0'));
    EXPECT_EQ(Walk(Bmp(1, 3)).bmpPaddingForDecoder, 0u);
}

TEST(FormatTable, KnowsEachFormatByEveryExtensionAndSignature) {
    const struct {
        const wchar_t* extension;
        const wchar_t* name;
    } cases[] = {{L".png", L"PNG"},  {L".PNG", L"PNG"},   {L".jpg", L"JPEG"},  {L".JPEG", L"JPEG"}, {L".jpe", L"JPEG"},
                 {L".jFiF", L"JPEG"}, {L".tif", L"TIFF"}, {L".Tiff", L"TIFF"}, {L".bmp", L"BMP"},   {L".DIB", L"BMP"},
                 {L".gif", L"GIF"}};
    // The extensions mix upper and lower case, so the lookup has to ignore case. The null check is
    // an ASSERT because the next line reads through the pointer.
    for (const auto& c : cases) {
        const FormatInfo* info = FormatOfExtension(c.extension);
        ASSERT_NE(info, nullptr) << Narrow(c.extension);
        EXPECT_EQ(std::wstring(info->name), c.name);
    }
    // Near misses: an empty name, a dot alone, a known extension one letter short or one letter
    // long. A lookup that compared only a prefix would take .pn or .pngx for PNG.
    for (const wchar_t* unknown : {L".txt", L"", L".", L".pn", L".pngx", L".webp"}) {
        EXPECT_EQ(FormatOfExtension(unknown), nullptr) << Narrow(unknown);
    }
    // With true the lists leave out GIF and its extension. The order is that of the format table,
    // and the separator passed to NameList stands only before the last name.
    EXPECT_EQ(ExtensionList(true), L".png, .jpg, .jpeg, .jpe, .jfif, .tif, .tiff, .bmp, .dib");
    EXPECT_EQ(NameList(false, L" and "), L"PNG, JPEG, TIFF, BMP and GIF");
    EXPECT_EQ(NameList(true, L" and "), L"PNG, JPEG, TIFF and BMP");
    EXPECT_EQ(FormatOfSignature("GIF87a")->format, ImageFormat::Gif);
    // The length is given because the signature holds a NUL, at which a plain string literal would
    // end after "MM".
    EXPECT_EQ(FormatOfSignature(std::string("MM\0*", 4))->format, ImageFormat::Tiff);
    // The first 4 bytes of a GIF are not enough to name it; a file that short must get null, not a
    // match on the part that is there.
    EXPECT_EQ(FormatOfSignature("GIF8"), nullptr);
    for (const FormatInfo& info : kFormats) {
        // Compares addresses: InfoOf must return the table's own row for the format, not another
        // that is merely equal. A row whose format field did not match its place would fail here.
        EXPECT_EQ(&InfoOf(info.format), &info);
        // A format that is written and can hold a profile or EXIF needs a writer for them. Without
        // one, metadata could be chosen for the output and have nothing to put it in.
        if (info.writable && (info.holds.icc || info.holds.exif)) {
            EXPECT_NE(info.metadataWriter, nullptr) << Narrow(info.name);
        }
    }
}

TEST(FormatMetadata, IsReadFromEachFormat) {
    const std::string rgb = IccProfile("RGB "), exif = Exif(6);
    // PNG: the profile deflated in iCCP, EXIF, pHYs in dots a metre.
    {
        // An iCCP chunk is a name, its NUL, a compression byte of 0 and the deflated profile,
        // which is why the 5-byte prefix is built with an explicit length. pHYs counts dots a
        // metre, and 0.0254 m is an inch: 11811 * 0.0254 = 299.9994 and 3937 * 0.0254 = 99.9998,
        // so the checks allow 0.01.
        const FileFacts facts = Walk(Png(2, 2, {{"iCCP", std::string("cam\0\0", 5) + Deflate(rgb)},
                                                {"eXIf", exif},
                                                {"pHYs", Big(11811, 4) + Big(3937, 4) + Bytes({1})},
                                                {"gAMA", Big(45455, 4)}}));
        EXPECT_EQ(facts.metadata.icc, rgb);
        EXPECT_EQ(facts.metadata.iccPngName, "cam");
        EXPECT_EQ(facts.metadata.exif, exif);
        EXPECT_NEAR(facts.metadata.resolution.x, 300, 0.01);
        EXPECT_NEAR(facts.metadata.resolution.y, 100, 0.01);
        EXPECT_EQ(facts.metadata.others, std::vector<std::wstring>{L"gAMA"});
    }
    EXPECT_FALSE(Walk(Png(2, 2)).metadata.resolution.Declared()) << "no pHYs: no resolution";
    EXPECT_FALSE(Walk(Png(2, 2, {{"pHYs", Big(1, 4) + Big(1, 4) + Bytes({0})}})).metadata.resolution.Declared())
        << "an aspect ratio only";
    // A GIF's comment and a BMP's linked profile are named.
    std::string commented = Gif(2, 2);
    // Goes in at 19, right after the colour table and before the first block: an extension of the
    // comment kind with one sub-block of 2 bytes, "hi", and the 0 that ends the sub-blocks.
    commented.insert(19, Bytes({0x21, 0xFE, 2, 'h', 'i', 0}));
    EXPECT_EQ(Walk(commented).metadata.others, std::vector<std::wstring>{L"its comment"});
    // The colour space field is 56 bytes into the 124-byte header, after the 14 bytes of the file
    // header. A linked profile is only a file name, so it is reported as unreadable and no file is
    // opened for it.
    EXPECT_EQ(Walk(Patched(Bmp(3, 2, 124), 14 + 56, Little(0x4C494E4B, 4))).metadata.unreadable,
              std::vector<std::wstring>{L"the ICC profile (it is linked to a file outside the image)"});
    // An iCCP chunk that ends on its name's NUL, or right after it, has no compression byte or stream.
    for (const std::string& data : {std::string("cam\0", 4), std::string("cam\0\0", 5)}) {
        // The two lengths stop at different points. With 4 bytes the chunk ends on the NUL, so the
        // compression byte is missing and the chunk itself is damaged; with 5 it has that byte but
        // an empty stream, so the fault lies in the compressed data.
        EXPECT_EQ(Walk(Png(2, 2, {{"iCCP", data}})).metadata.unreadable,
                  data.size() == 4 ? std::vector<std::wstring>{L"the ICC profile (its iCCP chunk is damaged)"}
                                   : std::vector<std::wstring>{L"the ICC profile (its compressed data is damaged)"})
            << data.size();
    }
    // Uses at(0), which throws when the list is empty: if the walk reported nothing, the test
    // fails instead of reading past the vector.
    EXPECT_EQ(Narrow(Walk(Png(2, 2, {{"iCCP", std::string("cam\0\0", 5) + "garbage"}})).metadata.unreadable.at(0)),
              "the ICC profile (its compressed data is damaged)");
    {
        // An ancillary chunk whose CRC is wrong is not read, and said.
        const std::string phys = Png(2, 2, {{"pHYs", Big(11811, 4) + Big(3937, 4) + Bytes({1})}});
        // Overwrites the CRC of pHYs, which follows its 8 bytes of length and type and its 9 of
        // data. The image is still whole, since the pixels do not depend on this chunk, but its
        // values are not used and the chunk is named as unreadable.
        const FileFacts facts = Walk(Patched(phys, 33 + 8 + 9, Big(0, 4)));
        EXPECT_EQ(Narrow(facts.damage), "");
        EXPECT_FALSE(facts.metadata.resolution.Declared());
        EXPECT_EQ(facts.metadata.unreadable, std::vector<std::wstring>{L"its pHYs chunk (its CRC does not match)"});
    }
    // JPEG: a profile in three parts, in any order, EXIF, JFIF density.
    {
        // A JPEG segment holds at most 65533 bytes after its length field, and the profile's
        // identifier and numbering take 14 of them, leaving 65519 a part. 150000 bytes therefore
        // make parts of 65519, 65519 and 18962.
        const std::string big = IccProfile("RGB ", 150000);
        // The part numbers start at 1, and each part also states the total of 3. substr stops at
        // the profile's end, which makes the last part the short one.
        const auto part = [&](int number) {
            return std::make_pair(0xE2, std::string("ICC_PROFILE\0", 12) + Bytes({number, 3}) +
                                            big.substr((number - 1) * 65519, 65519));
        };
        // The parts stand in the order 2, 3, 1 with an EXIF segment between them, so they must be
        // joined by number and not as they come. The JFIF bytes are unit 1, dots an inch, and
        // 0x012C = 300 for both directions.
        const FileFacts facts = Walk(Jpeg(4, 4, {part(2), {0xE1, std::string("Exif\0\0", 6) + exif}, part(3), part(1)},
                                          Bytes({1, 1, 0x2C, 1, 0x2C})));
        EXPECT_EQ(facts.metadata.icc, big);
        EXPECT_EQ(facts.metadata.exif, exif);
        EXPECT_NEAR(facts.metadata.resolution.x, 300, 0.01);
        // Part 2 is left out. Joining the two that are there would give a profile with a hole in
        // it, so none is given and the loss is named with the stated total.
        const FileFacts missing = Walk(Jpeg(4, 4, {part(1), part(3)}));
        EXPECT_EQ(missing.metadata.icc, "");
        EXPECT_EQ(Narrow(missing.metadata.unreadable.at(0)), "the ICC profile (its 3 parts are not all there)");
    }
    // Unit 2 is dots a centimetre, and the value read is in dots an inch: 118 * 2.54 = 299.72.
    EXPECT_NEAR(Walk(Jpeg(4, 4, {}, Bytes({2, 0, 118, 0, 118}))).metadata.resolution.x, 299.72, 0.01) << "dots a centimetre";
    EXPECT_FALSE(Walk(Jpeg(4, 4, {}, Bytes({0, 0, 1, 0, 1}))).metadata.resolution.Declared()) << "an aspect ratio only";
    {
        // No JFIF density: EXIF's XResolution and YResolution (72 an inch).
        std::string withRes = std::string("II*\0", 4) + Little(8, 4) + Little(2, 2) + TiffEntry(282, 5, 1, 38) +
                              TiffEntry(283, 5, 1, 38) + Little(0, 4) + Little(72, 4) + Little(1, 4);
        // JFIF declares only a ratio, so the EXIF values are used. Both entries point at the same
        // 8 bytes at 38, after the header (8), the entry count (2), two entries (24) and the next
        // offset (4), and they hold 72/1. There is no unit tag, and the TIFF default is the inch.
        const FileFacts facts = Walk(Jpeg(4, 4, {{0xE1, std::string("Exif\0\0", 6) + withRes}}, Bytes({0, 0, 1, 0, 1})));
        EXPECT_NEAR(facts.metadata.resolution.x, 72, 0.01);
    }
    // TIFF: the profile's tag, the orientation, the resolution and its unit.
    {
        // The place of the extra bytes in a file with five added entries. It depends on that
        // number, as each entry makes the directory 12 bytes longer; an entry added below without
        // raising the 5 would leave these offsets pointing at the wrong bytes. The resolution's 8
        // bytes come first and the profile follows at + 8.
        const uint32_t at = TiffExtraAt(3, 2, 5);
        const FileFacts facts = Walk(Tiff(3, 2,
                                          {{274, 3, 1, 6}, {282, 5, 1, at}, {283, 5, 1, at}, {296, 3, 1, 3},
                                           {34675, 7, static_cast<uint32_t>(rgb.size()), at + 8}},
                                          Little(118, 4) + Little(1, 4) + rgb));
        EXPECT_EQ(Narrow(facts.damage), "");
        EXPECT_EQ(facts.metadata.icc, rgb);
        EXPECT_EQ(facts.metadata.orientation, 6);
        EXPECT_NEAR(facts.metadata.resolution.x, 299.72, 0.01);
        EXPECT_EQ(facts.compression, 1u);
    }
    EXPECT_EQ(Walk(Tiff(3, 2, {}, "", 7)).compression, 7u);
    EXPECT_EQ(TiffCompressionName(7), L"JPEG (7)");
    // BMP: dots a metre; a profile embedded in a 124-byte header.
    {
        std::string bmp = Bmp(3, 2, 124);
        bmp.replace(14 + 56, 4, Little(0x4D424544, 4));  // 'MBED'
        // Writes the profile's offset and size. The offset counts from the start of the info
        // header, not of the file, hence the 14 taken off. It has to be worked out before the
        // profile is appended, while bmp.size() is still the place where the profile will begin.
        bmp.replace(14 + 112, 8, Little(static_cast<uint32_t>(bmp.size() - 14), 4) + Little(static_cast<uint32_t>(rgb.size()), 4));
        bmp += rgb;
        const FileFacts facts = Walk(bmp);
        EXPECT_EQ(facts.metadata.icc, rgb);
        EXPECT_NEAR(facts.metadata.resolution.x, 72.0, 0.01);
    }
}

TEST(FormatMetadata, AnOutputCarriesOnlyWhatStillDescribesItsPixels) {
    ImageMetadata input;
    // Captures `input` by reference, so each call sees what was last assigned to it. The blocks
    // below change `input` and call again, and those that start with `input = {}` do so to keep an
    // earlier block's metadata from being named too.
    const auto carried = [&](ImageFormat format) { return MetadataFor(input, InfoOf(format), false); };
    const auto dropped = [&](ImageFormat format) {
        // Joins the names in the order they were dropped, separated by ", ", so one comparison
        // checks their number, order and wording.
        std::string names;
        for (const std::wstring& name : carried(format).dropped) names += (names.empty() ? "" : ", ") + Narrow(name);
        return names;
    };
    // Text and time chunks are named only when asked; gamma always.
    input.others = {L"gAMA"};
    input.textAndTime = {L"tIME", L"tEXt", L"tEXt"};
    EXPECT_EQ(dropped(ImageFormat::Png), "gAMA");
    // With the last argument true the text and time chunks are named as well. ListedOnce then
    // folds the two tEXt entries into one with its count.
    std::vector<std::wstring> asked = MetadataFor(input, InfoOf(ImageFormat::Png), true).dropped;
    EXPECT_EQ(ListedOnce(asked), L"gAMA, tIME, tEXt (2 times)");
    input = {};
    // The pixels written are RGB, so an RGB profile still describes them and goes into PNG, JPEG
    // and TIFF unchanged. The BMP output takes no profile, so there it is named as lost.
    input.icc = IccProfile("RGB ");
    EXPECT_EQ(carried(ImageFormat::Png).metadata.icc, input.icc);
    EXPECT_EQ(carried(ImageFormat::Jpeg).metadata.icc, input.icc);
    EXPECT_EQ(carried(ImageFormat::Tiff).metadata.icc, input.icc);
    EXPECT_EQ(dropped(ImageFormat::Bmp), "the ICC profile");
    // A CMYK or grey profile no longer fits the RGB pixels. It must be dropped even for a format
    // that can hold a profile, because a viewer would apply it to colours it does not describe.
    input.icc = IccProfile("CMYK");
    EXPECT_EQ(carried(ImageFormat::Jpeg).metadata.icc, "");
    EXPECT_EQ(dropped(ImageFormat::Jpeg), "the ICC profile (a CMYK profile, and the pixels written are RGB)");
    input.icc = IccProfile("GRAY");
    EXPECT_EQ(dropped(ImageFormat::Png), "the ICC profile (a grey profile, and the pixels written are RGB)");
    // Too short to hold a profile's header, so its colour space cannot be read and it counts as
    // not valid rather than as a mismatch.
    input.icc = "short";
    EXPECT_EQ(dropped(ImageFormat::Png), "the ICC profile (not a valid profile)");
    // A TIFF's own orientation: in an EXIF block of PNG and JPEG, a tag of TIFF, lost in BMP.
    input = {};
    input.orientation = 6;
    // The input has no EXIF block, only a TIFF's orientation, so a block is made to carry it to
    // PNG and JPEG. Without it the picture would be shown unturned.
    EXPECT_EQ(ExifOrientation(carried(ImageFormat::Png).metadata.exif), 6);
    EXPECT_EQ(ExifOrientation(carried(ImageFormat::Jpeg).metadata.exif), 6);
    EXPECT_EQ(carried(ImageFormat::Tiff).metadata.orientation, 6);
    EXPECT_EQ(dropped(ImageFormat::Bmp), "the orientation");
    // EXIF's orientation into TIFF as its tag; its thumbnail left out everywhere.
    input = {};
    input.exif = Exif(3, true);
    EXPECT_EQ(carried(ImageFormat::Tiff).metadata.orientation, 3);
    // TIFF keeps the orientation as its own tag, so only the rest of EXIF is lost. BMP has no
    // place for either, and the text says so, as the picture will be shown differently.
    EXPECT_EQ(dropped(ImageFormat::Tiff), "EXIF");
    EXPECT_EQ(dropped(ImageFormat::Bmp), "EXIF (its orientation too)");
    const CarriedMetadata png = carried(ImageFormat::Png);
    EXPECT_EQ(ExifOrientation(png.metadata.exif), 3);
    // Starts as true, so the false expected below can come only from the call finding no
    // thumbnail.
    bool thumbnail = true;
    ExifWithoutThumbnail(png.metadata.exif, &thumbnail);
    EXPECT_FALSE(thumbnail);
    EXPECT_EQ(dropped(ImageFormat::Png), "the EXIF thumbnail (it shows the unfiltered image)");
    // The thumbnail's directory and image are gone from the block, not only unlinked.
    EXPECT_EQ(png.metadata.exif, Exif(3, false));
    EXPECT_EQ(carried(ImageFormat::Jpeg).metadata.exif, Exif(3, false));
    // An EXIF block that does not walk is named and left out.
    input.exif = Patched(Exif(3), 4, Big(9999, 4));
    EXPECT_EQ(dropped(ImageFormat::Png), "EXIF (a directory or its values lie past its end)");
    EXPECT_EQ(carried(ImageFormat::Png).metadata.exif, "");
    input.exif = Patched(Exif(3), 8, Big(0xFFFF, 2));  // more entries than the block holds
    EXPECT_EQ(dropped(ImageFormat::Jpeg), "EXIF (a directory or its values lie past its end)");
    // The damaged EXIF block is still in `input`: its loss does not take the resolution along,
    // which travels apart from it.
    input.resolution = {300, 300};
    EXPECT_EQ(carried(ImageFormat::Bmp).metadata.resolution.x, 300);
    // Orientation 1 shows the pixels as they are: nothing is lost without it.
    input = {};
    input.orientation = 1;
    EXPECT_EQ(dropped(ImageFormat::Bmp), "");
    input = {};
    // The block's orientation is 1, so losing it changes nothing in the picture, and the text is
    // plain "EXIF" without the note on the orientation.
    input.exif = Exif(1);
    EXPECT_EQ(dropped(ImageFormat::Bmp), "EXIF");
}

// A thumbnail that lies before a value of the first directory is cleared
// where it lies; the rest of the block keeps its place, so every offset in
// it (a maker note's too) still holds.
TEST(FormatMetadata, AThumbnailAmongTheBlocksValuesIsClearedWhereItLies) {
    const std::string description = "a photo";  // 8 bytes with its NUL
    // The second directory follows the first: 8 of header, 2 of count, 24 for two entries and 4 of
    // next offset make 38. The thumbnail follows the second directory in the same way, at 38 + 2 +
    // 24 + 4 = 68.
    const uint32_t ifd1 = 8 + 2 + 24 + 4, thumbnail = ifd1 + 2 + 24 + 4;
    // The description lies behind the thumbnail, and the first directory points at it by this
    // offset. Cutting the thumbnail out would shift the description and leave that offset wrong.
    const uint32_t after = thumbnail + static_cast<uint32_t>(kExifThumbnail.size());
    const std::string exif = std::string("MM\0*", 4) + Big(8, 4) + Big(2, 2) + Big(270, 2) + Big(2, 2) + Big(8, 4) +
                             Big(after, 4) + Big(274, 2) + Big(3, 2) + Big(1, 4) + Big(6, 2) + Big(0, 2) + Big(ifd1, 4) +
                             Big(2, 2) + Big(513, 2) + Big(4, 2) + Big(1, 4) + Big(thumbnail, 4) + Big(514, 2) +
                             Big(4, 2) + Big(1, 4) + Big(static_cast<uint32_t>(kExifThumbnail.size()), 4) + Big(0, 4) +
                             kExifThumbnail + description + std::string(1, '\0');
    bool had = false;
    const std::string without = ExifWithoutThumbnail(exif, &had);
    EXPECT_TRUE(had);
    // The size is asserted first, since the comparisons below take both blocks apart at the same
    // offsets.
    ASSERT_EQ(without.size(), exif.size());
    EXPECT_EQ(without.substr(0, ifd1 - 4), exif.substr(0, ifd1 - 4));
    // The zeros begin 4 bytes before the second directory, at 34, so they cover the first
    // directory's next offset too, which unlinks the second. They run to `after`, and the
    // description behind them is unchanged.
    EXPECT_EQ(without.substr(ifd1 - 4), std::string(after - ifd1 + 4, '\0') + exif.substr(after)) << "IFD1 and its image cleared";
    EXPECT_EQ(ExifOrientation(without), 6);
    EXPECT_EQ(Narrow(ExifDamage(without)), "");
}

TEST(FormatMetadata, ADroppedNameIsListedOnceWithItsCount) {
    EXPECT_EQ(ListedOnce({}), L"");
    // Names keep the order in which they first appear, so tEXt stays ahead of cHRM although more
    // of it comes later. A name that occurs once has no count.
    EXPECT_EQ(ListedOnce({L"gAMA", L"tEXt", L"cHRM", L"tEXt", L"tEXt"}), L"gAMA, tEXt (3 times), cHRM");
    const std::vector<std::wstring> many(200000, L"tEXt");
    EXPECT_EQ(ListedOnce(many), L"tEXt (200000 times)");
}

// What the host writes around an encoder's bytes, in memory.
std::string Written(ImageFormat format, const std::string& encoded, const ImageMetadata& metadata,
                    std::vector<std::wstring>* dropped, size_t piece = size_t{1} << 16) {
    // `encoded` stands for the encoder's whole output, and `piece` is how many bytes of it are
    // passed on at a time, 65536 unless a test says otherwise.
    return WithMetadata(InfoOf(format), encoded, metadata, dropped, piece);
}

TEST(FormatMetadata, WhatAWriterPutsInTheWalkReadsBack) {
    ImageMetadata metadata;
    // 200000 bytes are three full parts of 65519, together 196557, and a fourth of 3443, so the
    // JPEG writer must split and number them for the walk to join again.
    metadata.icc = IccProfile("RGB ", 200000);  // four JPEG segments
    metadata.exif = Exif(6);
    std::vector<std::wstring> dropped;
    const std::string png = Written(ImageFormat::Png, Png(3, 2), metadata, &dropped);
    FileFacts facts = Walk(png);
    EXPECT_EQ(Narrow(facts.damage), "");
    EXPECT_EQ(facts.metadata.icc, metadata.icc);
    EXPECT_EQ(facts.metadata.exif, metadata.exif);
    // find gives the chunk's type, which comes after the signature (8), IHDR (25) and the chunk's
    // own length (4). PNG requires iCCP ahead of the image data.
    EXPECT_EQ(png.find("iCCP"), 37u) << "right after IHDR";
    std::string jpeg = Written(ImageFormat::Jpeg, Jpeg(3, 2), metadata, &dropped);
    facts = Walk(jpeg);
    EXPECT_EQ(Narrow(facts.damage), "");
    EXPECT_EQ(facts.metadata.icc, metadata.icc);
    EXPECT_EQ(facts.metadata.exif, metadata.exif);
    // SOI, the segment's marker and its length take 2 bytes each, so "JFIF" at 6 means that
    // nothing was put in front of it; the EXIF and profile segments come after.
    EXPECT_EQ(jpeg.find(std::string("JFIF")), 6u) << "JFIF's segment stays first";
    // TIFF: the profile and the orientation in its directory; with no resolution, no unit.
    metadata.orientation = 8;
    const std::string tiff = Written(
        ImageFormat::Tiff,
        Tiff(3, 2, {{282, 5, 1, TiffExtraAt(3, 2, 3)}, {283, 5, 1, TiffExtraAt(3, 2, 3)}, {296, 3, 1, 2}},
             Little(96, 4) + Little(1, 4)),
        metadata, &dropped);
    facts = Walk(tiff);
    EXPECT_EQ(Narrow(facts.damage), "");
    EXPECT_EQ(facts.metadata.icc, metadata.icc);
    // The encoder's directory claimed 96 dots an inch, but the metadata declares no resolution.
    // The writer therefore sets the unit to none and both values to 1/1 instead of passing on a
    // figure the input never had.
    EXPECT_EQ(facts.metadata.orientation, 8);
    EXPECT_FALSE(facts.metadata.resolution.Declared()) << "ResolutionUnit 1";
    EXPECT_TRUE(facts.metadata.resolution.AspectOnly()) << "XResolution and YResolution 1/1, as baseline TIFF asks";
    EXPECT_EQ(facts.metadata.resolution.x, 1);
    EXPECT_EQ(facts.width, 3u);
    EXPECT_TRUE(dropped.empty());
    // A part's number and the total are one byte each, so at most 255 parts of 65519 bytes can be
    // written, 16707345 in all. One byte more has to be dropped as a whole.
    metadata.icc = std::string(255 * 65519 + 1, 'x');
    Written(ImageFormat::Jpeg, Jpeg(3, 2), metadata, &dropped);
    EXPECT_EQ(dropped, std::vector<std::wstring>{L"the ICC profile (too large for a JPEG)"});
    // The largest EXIF block one APP1 segment holds (65535 less its length
    // and "Exif\0\0"), and one byte more.
    metadata.icc.clear();
    for (const size_t bytes : {65527u, 65528u}) {
        dropped.clear();
        // Pads the block with zeros to the exact size. At 65527 bytes the segment's length field
        // is 65527 + 6 + 2 = 65535, the most 16 bits hold; one byte more would wrap it to 0, so
        // the block is dropped and named.
        metadata.exif = Exif(6) + std::string(bytes - Exif(6).size(), '\0');
        jpeg = Written(ImageFormat::Jpeg, Jpeg(3, 2), metadata, &dropped);
        facts = Walk(jpeg);
        EXPECT_EQ(Narrow(facts.damage), "") << bytes;
        EXPECT_EQ(facts.metadata.exif, bytes == 65527 ? metadata.exif : "") << bytes;
        EXPECT_EQ(dropped, bytes == 65527 ? std::vector<std::wstring>{}
                                          : std::vector<std::wstring>{L"EXIF (too large for a JPEG segment)"});
    }
}

// A resolution goes out as the input declared it: in dots per centimetre
// where it was so declared, or as an aspect ratio alone, in every output
// that can say so, and named where one cannot.
TEST(FormatMetadata, AResolutionKeepsItsUnitOrHasNone) {
    using Unit = Resolution::Unit;
    // Read: no unit in each container is an aspect ratio; JFIF and TIFF keep centimetres.
    Resolution r = Walk(Png(2, 2, {{"pHYs", Big(2, 4) + Big(1, 4) + Bytes({0})}})).metadata.resolution;
    EXPECT_TRUE(r.AspectOnly());
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 1);
    r = Walk(Jpeg(4, 4, {}, Bytes({0, 0, 3, 0, 2}))).metadata.resolution;
    EXPECT_TRUE(r.AspectOnly());
    EXPECT_EQ(r.x, 3);
    r = Walk(Jpeg(4, 4, {}, Bytes({2, 0, 118, 0, 118}))).metadata.resolution;
    EXPECT_EQ(r.unit, Unit::Centimetre);
    const uint32_t at = TiffExtraAt(3, 2, 3);
    r = Walk(Tiff(3, 2, {{282, 5, 1, at}, {283, 5, 1, at}, {296, 3, 1, 3}}, Little(118, 4) + Little(1, 4))).metadata.resolution;
    EXPECT_EQ(r.unit, Unit::Centimetre);
    // The unit records how the input declared it, while x itself is in dots an inch: 118 * 2.54 =
    // 299.72.
    EXPECT_NEAR(r.x, 299.72, 0.01);
    // Written: into JPEG's JFIF header, TIFF's tags and PNG's pHYs as the encoder wrote them.
    std::vector<std::wstring> dropped;
    ImageMetadata metadata;
    metadata.resolution = {3, 2, Unit::None};
    // A PNG as an encoder writes it, with a resolution in dots a metre whose terms are only about
    // 3 to 2. The splice has to replace these values and the unit, since the test expects exactly
    // 3 and 2 and no unit.
    const std::string phys = Png(3, 2, {{"pHYs", Big(2834, 4) + Big(1890, 4) + Bytes({1})}});
    for (const auto& [format, encoded] : std::vector<std::pair<ImageFormat, std::string>>{
             {ImageFormat::Jpeg, Jpeg(3, 2)}, {ImageFormat::Tiff, Tiff(3, 2)}, {ImageFormat::Png, phys}}) {
        const FileFacts facts = Walk(Written(format, encoded, metadata, &dropped));
        EXPECT_EQ(Narrow(facts.damage), "") << static_cast<int>(format);
        EXPECT_TRUE(facts.metadata.resolution.AspectOnly()) << static_cast<int>(format);
        EXPECT_EQ(facts.metadata.resolution.x, 3) << static_cast<int>(format);
        EXPECT_EQ(facts.metadata.resolution.y, 2) << static_cast<int>(format);
    }
    EXPECT_TRUE(dropped.empty());
    // With no pHYs chunk in the encoder's output there is nothing to change, so the ratio is
    // dropped and named.
    Written(ImageFormat::Png, Png(3, 2), metadata, &dropped);
    EXPECT_EQ(dropped, std::vector<std::wstring>{L"the aspect ratio (the encoder wrote no pHYs chunk)"});
    // 299.72 dots an inch are 118 a centimetre, a whole number that JFIF's 16-bit field can hold.
    // Written in inches it would be rounded to 300.
    metadata.resolution = {299.72, 299.72, Unit::Centimetre};
    for (const auto& [format, encoded] : std::vector<std::pair<ImageFormat, std::string>>{
             {ImageFormat::Jpeg, Jpeg(3, 2)}, {ImageFormat::Tiff, Tiff(3, 2)}}) {
        const FileFacts facts = Walk(Written(format, encoded, metadata, &dropped));
        EXPECT_EQ(facts.metadata.resolution.unit, Unit::Centimetre) << static_cast<int>(format);
        EXPECT_NEAR(facts.metadata.resolution.x, 299.72, 0.01) << static_cast<int>(format);
    }
    // A BMP holds a resolution but no aspect ratio alone.
    ImageMetadata input;
    input.resolution = {3, 2, Unit::None};
    const CarriedMetadata bmp = MetadataFor(input, InfoOf(ImageFormat::Bmp), false);
    // The ratio is taken out of what goes to the BMP, so that 3 and 2 cannot be written as if they
    // were resolutions.
    EXPECT_FALSE(bmp.metadata.resolution.AspectOnly());
    EXPECT_EQ(bmp.dropped, std::vector<std::wstring>{L"the aspect ratio (BMP holds a resolution only)"});
    // The terms of a ratio, whole and within a container's bound.
    uint32_t a = 0, b = 0;
    RatioTerms(3, 2, 65535, &a, &b);
    // Checks both terms in one number: 3 * 10 + 2.
    EXPECT_EQ(a * 10 + b, 32u);
    RatioTerms(0.5, 1, 65535, &a, &b);
    // A fraction is scaled up to the bound and rounded: 0.5 * 65535 = 32767.5 gives 32768 to
    // 65535, as close as 16-bit terms come to one half.
    EXPECT_EQ(a, 32768u);
    EXPECT_EQ(b, 65535u);
    RatioTerms(100000, 1, 65535, &a, &b);
    // 100000 to 1 lies beyond what the bound can express, so the larger term stops at 65535 and
    // the smaller stays 1; it must not become 0.
    EXPECT_EQ(a, 65535u);
    EXPECT_EQ(b, 1u);
}

// The output passes in the encoder's pieces, never held whole: the file is
// the same whatever their size, one byte or more than any buffer, across
// the splice point or not, and when the encoder seeks back to mend what it
// wrote first.
TEST(FormatMetadata, MetadataGoesInAsTheEncodersPiecesPass) {
    ImageMetadata metadata;
    metadata.icc = IccProfile("RGB ", 3000);
    metadata.exif = Exif(3);
    // 3 MiB is more than the largest piece tried, 1 MiB, so even those pieces cut the data in
    // several places.
    std::string big = std::string(3u << 20, '\0');
    // The first term alone repeats every 256 bytes, and a piece lost or doubled at such a distance
    // would not show. The second term shifts the pattern every 977 bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 977);
    const struct {
        ImageFormat format;
        std::string encoded;
    } cases[] = {
        {ImageFormat::Png, Png(3, 2, {{"tEXt", big}})},
        {ImageFormat::Jpeg, Jpeg(3, 2, {{0xE3, big.substr(0, 60000)}, {0xE4, big.substr(0, 65000)}})},
        {ImageFormat::Tiff, Tiff(3, 2, {}, big)},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> dropped;
        // The reference passes the whole output in one piece. It is itself walked for damage, so
        // the rounds below are compared with a file known to be whole.
        const std::string whole = Written(c.format, c.encoded, metadata, &dropped, c.encoded.size());
        EXPECT_EQ(Narrow(Walk(whole).damage), "") << Narrow(InfoOf(c.format).name);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
            // One byte at a time is slow over megabytes, so that round takes only the first 100000
            // bytes and compares them with the same bytes passed in one piece. Such a cut file is
            // not whole, but the result must still not depend on the pieces.
            if (piece == 1 && c.encoded.size() > 100000) {
                EXPECT_EQ(Written(c.format, c.encoded.substr(0, 100000), metadata, &dropped, 1),
                          Written(c.format, c.encoded.substr(0, 100000), metadata, &dropped, 100000));
                continue;
            }
            EXPECT_EQ(Written(c.format, c.encoded, metadata, &dropped, piece), whole)
                << Narrow(InfoOf(c.format).name) << " in pieces of " << piece;
        }
        // An encoder that leaves a field of its header to fill in, writes
        // the rest, then goes back over the header across the splice point
        // and reads back what it wrote, as libtiff does.
        MetadataSplice splice(InfoOf(c.format), metadata);
        MemoryFile file;
        const std::string_view encoded(c.encoded);
        // Stops at 36, leaving a gap of 4 bytes that the next write fills with zeros. In the PNG
        // the metadata goes in after IHDR, at 33, so the gap lies behind the splice point.
        ASSERT_TRUE(splice.Write(&file, 0, encoded.substr(0, 36)));
        ASSERT_TRUE(splice.Write(&file, 36, std::string(4, '\0')));
        ASSERT_TRUE(splice.Write(&file, 40, encoded.substr(40)));
        // Rewrites bytes 16 to 40, on both sides of the PNG's splice point. The part before 33
        // keeps its place in the file, while the part after it must go behind the inserted
        // metadata.
        ASSERT_TRUE(splice.Write(&file, 16, encoded.substr(16, 24)));
        // Offsets are the encoder's own: bytes 30 to 50 come back as it wrote them, with the
        // inserted metadata left out from between them.
        EXPECT_EQ(splice.Read(file, 30, 20), c.encoded.substr(30, 20));
        // Asks for 100 bytes where 10 are left and gets just those 10.
        EXPECT_EQ(splice.Read(file, c.encoded.size() - 10, 100), c.encoded.substr(c.encoded.size() - 10));
        // The size told to the encoder is that of its own bytes, without the metadata, or its
        // later seeks from the end would go wrong.
        EXPECT_EQ(splice.EncodedSize(), c.encoded.size());
        ASSERT_TRUE(splice.Finish(&file));
        EXPECT_EQ(file.bytes, whole) << Narrow(InfoOf(c.format).name);
        EXPECT_TRUE(splice.dropped().empty());
    }
}

// An encoder's output that gives the metadata no place passes as it is,
// and what was to go in is named.
TEST(FormatMetadata, AnOutputWithNoPlaceForTheMetadataIsLeftAsWritten) {
    ImageMetadata metadata;
    metadata.icc = IccProfile("RGB ", 300);
    const std::string jfif = JpegSegment(0xE0, std::string("JFIF\0", 5) + std::string(9, '\0'));
    const struct {
        const char* what;
        ImageFormat format;
        std::string encoded;
    } cases[] = {
        {"not a PNG", ImageFormat::Png, std::string(100, 'x')},
        {"a PNG whose first chunk is not IHDR", ImageFormat::Png, Patched(Png(3, 2), 12, "IDAT")},
        {"a PNG cut inside IHDR", ImageFormat::Png, Png(3, 2).substr(0, 30)},
        {"a JPEG cut inside its JFIF segment", ImageFormat::Jpeg, (Bytes({0xFF, 0xD8}) + jfif).substr(0, 12)},
        {"not a JPEG", ImageFormat::Jpeg, std::string("GIF89a") + std::string(20, '\0')},
        {"a TIFF whose directory lies past its end", ImageFormat::Tiff, Patched(Tiff(3, 2), 4, Little(9999, 4))},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> dropped;
        MetadataSplice splice(InfoOf(c.format), metadata);
        MemoryFile file;
        // Pieces of 5 bytes, so the splice has to decide that there is no place for the metadata
        // from a beginning that arrives bit by bit; the last substr is shorter where the size is
        // not a multiple of 5.
        for (size_t at = 0; at < c.encoded.size(); at += 5) splice.Write(&file, at, std::string_view(c.encoded).substr(at, 5));
        // Must come before the comparison: for a file that ends early, such as the 12 bytes of
        // JPEG, only this call tells the splice that no more will follow.
        splice.Finish(&file);
        EXPECT_EQ(file.bytes, c.encoded) << c.what;
        EXPECT_TRUE(splice.written().icc.empty()) << c.what;
        // Asserted because the next line reads the first entry. That line compares only the
        // beginning, as the reason in brackets differs from case to case.
        ASSERT_EQ(splice.dropped().size(), 1u) << c.what;
        EXPECT_EQ(Narrow(splice.dropped()[0]).rfind("the ICC profile (", 0), 0u) << c.what;
    }
}

// A write that fails is said, and the splice writes nothing after it.
TEST(FormatMetadata, AFailedWriteIsSaid) {
    struct FullFile : MemoryFile {
        // Acts as a disk with room for 40 bytes. A write that would end beyond them fails as a
        // whole and stores nothing, since the size is tested first.
        bool Write(uint64_t offset, std::string_view data) override {
            return offset + data.size() <= 40 && MemoryFile::Write(offset, data);
        }
    };
    ImageMetadata metadata;
    metadata.exif = Exif(1);
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
        MetadataSplice splice(InfoOf(format), metadata);
        FullFile file;
        const std::string encoded = format == ImageFormat::Png ? Png(3, 2) : Jpeg(3, 2);
        bool ok = true;
        // Stops at the first failure, as an encoder would. The failure may show later than the
        // write that caused it if the splice holds bytes back, so only the outcome is checked, not
        // the piece.
        for (size_t at = 0; at < encoded.size() && ok; at += 16) {
            ok = splice.Write(&file, at, std::string_view(encoded).substr(at, 16));
        }
        EXPECT_FALSE(ok) << Narrow(InfoOf(format).name);
    }
}

// What the host holds a file it wrote to before it may replace anything.
TEST(FormatMetadata, AWrittenFileIsCheckedAgainstWhatWasMeant) {
    ImageMetadata carried;
    carried.icc = IccProfile("RGB ", 300);
    std::vector<std::wstring> dropped;
    const std::string png = Written(ImageFormat::Png, Png(3, 2), carried, &dropped);
    const FormatInfo& pngFormat = InfoOf(ImageFormat::Png);
    // The cases go from the file's kind to its details: an empty file is named as the wrong
    // format, not as damaged, and a wrong size names what was found before what was meant. The
    // last is a whole PNG of the right size whose only fault is the profile it lacks.
    const struct {
        const char* what;
        std::string written;
        uint32_t width, height;
        const char* fault;
    } cases[] = {
        {"whole", png, 3, 2, ""},
        {"cut", png.substr(0, png.size() - 12), 3, 2, "it is damaged: it ends before its IEND chunk"},
        {"empty", "", 3, 2, "it is not a PNG file"},
        {"another format", Jpeg(3, 2), 3, 2, "it is not a PNG file"},
        {"another size", png, 4, 2, "it is 3 x 2 pixels, not 4 x 2"},
        {"without its profile", Png(3, 2), 3, 2, "its ICC profile is missing or damaged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Narrow(WrittenFileFault(Walk(c.written), pngFormat, c.width, c.height, carried)), c.fault) << c.what;
    }
    ImageMetadata turned;
    turned.orientation = 6;
    const std::string tiff = Written(ImageFormat::Tiff, Tiff(3, 2), turned, &dropped);
    EXPECT_EQ(Narrow(WrittenFileFault(Walk(tiff), InfoOf(ImageFormat::Tiff), 3, 2, turned)), "");
    // The same check against a TIFF written without the tag, which shows that the pass above came
    // from the orientation being there.
    EXPECT_EQ(Narrow(WrittenFileFault(Walk(Tiff(3, 2)), InfoOf(ImageFormat::Tiff), 3, 2, turned)),
              "its orientation is missing");
}

// Found by the fuzzer: a tag written twice and a second frame header.
TEST(FormatMetadata, ATagWrittenTwiceOrASecondFrameHeaderIsReadAsTheFirst) {
    std::string tiff = Tiff(3, 2, {{273, 4, 0x40000000u, 8}});  // a second StripOffsets, past the end
    // The added StripOffsets claims 2^30 values, which as the only one is damage; here the first
    // one counts and the second is passed over. The file must be whole before the rewrite, or the
    // checks after it would prove nothing.
    ASSERT_EQ(Narrow(Walk(tiff).damage), "");
    ImageMetadata metadata;
    metadata.orientation = 6;
    std::vector<std::wstring> dropped;
    tiff = Written(ImageFormat::Tiff, tiff, metadata, &dropped);
    // The rewrite copies the directory, so the doubled tag must not confuse the writer into taking
    // the strip from the wrong entry.
    EXPECT_EQ(Narrow(Walk(tiff).damage), "");
    EXPECT_EQ(Walk(tiff).metadata.orientation, 6);
    // The first frame header (9 x 9) gives the size, to the whole walk and to the short one.
    const std::string jpeg = Jpeg(5, 4, {{0xC6, Bytes({8, 0, 9, 0, 9, 1, 1, 0x11, 0})}});
    // The added 9 x 9 frame header stands before the file's own of 5 x 4. Both walks must take the
    // same one, or the size read first would not be that of the image checked later.
    EXPECT_EQ(Walk(jpeg).width, 9u);
    EXPECT_EQ(Walk(jpeg, WalkDepth::Size).width, 9u);
}

// The platform's decoder reads a TIFF's tag values into memory as
// declared: one that claims more than the file holds never reaches it, and
// what the rest hold is counted before it opens the file.
TEST(FormatWalk, ATiffTagClaimingMoreThanTheFileIsDamage) {
    const std::string claims = Tiff(3, 2, {{700, 1, 512u << 20, 8}});  // 512 MB of XMP in a file of a hundred bytes
    EXPECT_LT(claims.size(), 200u);
    EXPECT_EQ(Narrow(Walk(claims).damage), "its tag 700 declares 536870912 bytes of values, past its end");
    // The short walk counts only values that lie within the file, so a claim of 512 MB cannot
    // inflate the figure.
    EXPECT_LT(Walk(claims, WalkDepth::Size).decoderBytes, claims.size()) << "only what lies in the file counts";
    const std::string holds = Tiff(3, 2, {{700, 1, 5000, TiffExtraAt(3, 2, 1)}}, std::string(5000, 'x'));
    EXPECT_EQ(Narrow(Walk(holds).damage), "");
    // The 5000 bytes of the tag are really there and must be counted, and the total still cannot
    // exceed the file's size.
    EXPECT_GE(Walk(holds, WalkDepth::Size).decoderBytes, 5000u);
    EXPECT_LE(Walk(holds, WalkDepth::Size).decoderBytes, holds.size());
}

TEST(FormatMetadata, AJpegEncodersQualityAndSamplingAreRead) {
    // A DQT of the Annex K luminance table as is: quality 50.
    const std::string annexK = Bytes({16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
                                      35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
                                      80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99});
    // The table's leading 0 means 8-bit values for table 0, and the 64 values follow in zigzag
    // order. The frame has three components: the first is sampled 2 x 2 (0x22) and the others 1 x
    // 1 (0x11), so the colour has half the resolution both ways.
    const std::string file = Bytes({0xFF, 0xD8}) + JpegSegment(0xDB, std::string(1, '\0') + annexK) +
                             JpegSegment(0xC0, Bytes({8, 0, 2, 0, 2, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1})) +
                             Bytes({0xFF, 0xD9});
    const JpegEncoding encoding = ReadJpegEncoding(MemoryBytes(file));
    EXPECT_TRUE(encoding.read);
    EXPECT_EQ(encoding.quality, 50);
    EXPECT_FALSE(encoding.chromaFull) << "4:2:0";
    // The first 30 bytes of a JPEG end before both a table and a frame header have been read, so
    // `read` must stay false and the other fields mean nothing.
    EXPECT_FALSE(ReadJpegEncoding(MemoryBytes(Jpeg(2, 2).substr(0, 30))).read);
}

TEST(FormatMetadata, AProfileThatInflatesPastItsLimitIsRefused) {
    const std::string zeros(20u << 20, '\0');
    const std::string stream = Deflate(zeros);
    std::string out;
    // 20 MiB are 20971520 bytes, over the limit of 16707345. The output must be empty, not hold
    // the part inflated before the limit was met.
    EXPECT_EQ(Inflate(stream, kMostIccBytes, &out), Inflated::TooLarge);
    EXPECT_EQ(out, "");
    // The limit is inclusive: a stream that inflates to exactly that many bytes is whole.
    EXPECT_EQ(Inflate(stream, zeros.size(), &out), Inflated::Whole);
    EXPECT_EQ(out.size(), zeros.size());
    EXPECT_EQ(Inflate(stream.substr(0, stream.size() / 2), zeros.size(), &out), Inflated::Damaged) << "a cut stream";
    // The small chunk passes the walk, and the profile is refused only when it is inflated. The
    // limit is 255 * 65519, the most that a JPEG's numbered parts can hold.
    const FileFacts facts = Walk(Png(2, 2, {{"iCCP", std::string("big\0\0", 5) + stream}}));
    EXPECT_EQ(facts.metadata.unreadable, std::vector<std::wstring>{L"the ICC profile (it inflates to more than 16707345 bytes, the most the host reads)"});
}

}  // namespace
