// Every format in and out, with transparency, depth, frames and the platform
// encoders' ways; damaged inputs named.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

TEST_F(Host, AlphaIsKeptByteForByteInEveryMode) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height, 4);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 4, sample.data(), width * 4));
    for (int mode = 0; mode < kModeCount; ++mode) {
        const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode " + kModes[mode].name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        int w, h;
        EXPECT_EQ(Load(work_ + "out.png", &w, &h, 4), Expected(sample, mode, 4)) << kModes[mode].name;
    }
}

TEST_F(Host, BadInputsFailWithTheirReasonAndLeaveNothing) {
    const int width = 64, height = 64;
    std::vector<uint8_t> rgb(size_t{3} * width * height);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13 + i / 7);
    ASSERT_TRUE(stbi_write_png((work_ + "good.png").c_str(), width, height, 3, rgb.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "good.bmp").c_str(), width, height, 3, rgb.data()));
    ASSERT_TRUE(stbi_write_jpg((work_ + "good.jpg").c_str(), width, height, 3, rgb.data(), 90));
    const std::string png = ReadWholeFile(work_ + "good.png"), bmp = ReadWholeFile(work_ + "good.bmp"),
                      jpg = ReadWholeFile(work_ + "good.jpg");
    WriteBytes(work_ + "truncated.png", png.substr(0, png.size() / 2));
    WriteBytes(work_ + "truncated.bmp", bmp.substr(0, bmp.size() / 2));
    WriteBytes(work_ + "truncated.jpg", jpg.substr(0, jpg.size() / 2));
    WriteBytes(work_ + "corrupted.png", CorruptedPng(png));
    // A BMP header that claims 100000 x 100000 pixels, with no pixels after it.
    std::string huge = bmp.substr(0, 54);
    const int32_t side = 100000;
    memcpy(&huge[18], &side, 4);
    memcpy(&huge[22], &side, 4);
    WriteBytes(work_ + "huge.bmp", huge);
    WriteBytes(work_ + "text.png", "not an image at all\n");
    CreateDirectoryA((work_ + "folder.png").c_str(), nullptr);

    WriteBytes(work_ + "no-end.png", png.substr(0, png.size() - 12));  // all but its IEND chunk
    WriteBytes(work_ + "empty.png", MakePng(0, 0, 8, 2, {}));
    WriteBytes(work_ + "truncated.gif", std::string("GIF89a\x40\x00\x30\x00\x80\x00\x00", 13));
    // A whole PNG whose header claims 60000 x 60000: refused by its header, before any decoder has it.
    WriteBytes(work_ + "bomb.png", MakePng(60000, 60000, 8, 2, {"\x01\x02\x03"}));
    // A TIFF of a hundred bytes whose one tag declares 512 MB of values, which
    // the platform's decoder would set aside before reading a byte of them.
    WriteBytes(work_ + "claims.tif", image_bytes::Tiff(3, 2, {{700, 1, 512u << 20, 8}}));

    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"truncated.png", "truncated.png: a truncated or damaged PNG file: it ends inside its IDAT chunk"},
        {"no-end.png", "no-end.png: a truncated or damaged PNG file: it ends before its IEND chunk"},
        {"empty.png", "empty.png: a damaged or unsupported PNG file"},
        {"truncated.bmp", "truncated.bmp: a truncated or damaged BMP file: it ends before its last row"},
        {"truncated.jpg", "truncated.jpg: a truncated or damaged JPEG file: it ends inside its image data"},
        {"truncated.gif", "truncated.gif: a truncated or damaged GIF file: it ends before its trailer"},
        {"corrupted.png", "corrupted.png: "},
        {"huge.bmp", "huge.bmp: a truncated or damaged BMP file: it ends before its last row"},
        {"bomb.png", "bomb.png: the image is 60000 x 60000 pixels, more than the limit of 268435456; --max-pixels"},
        {"claims.tif", "claims.tif: a truncated or damaged TIFF file: its tag 700 declares 536870912 bytes of values, past its end"},
        {"text.png", "not a PNG, JPEG, TIFF, BMP or GIF image"},
        {"folder.png", "it is a folder"},
        {"missing.png", "cannot open "},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost("run " + work_ + c.input + " " + work_ + "out.png --mode red");
        EXPECT_NE(run.exitCode, 0u) << c.input;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.input << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.input << ": " << run.err;
        EXPECT_EQ(run.err.find("%1"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(work_ + "out.png")) << c.input;
        EXPECT_TRUE(FilesStartingWith(work_, "out.png.").empty()) << c.input;
    }
}

// Transparency of every kind reaches a PNG byte for byte; 16-bit channels
// are rounded to 8; the 16-bit note is given for deep inputs only. Outputs
// read back with stb.
TEST_F(Host, EveryKindOfImageComesThroughWithItsTransparencyAndDepth) {
    const auto sixteen = [](std::initializer_list<uint16_t> values) {
        std::string bytes;
        for (uint16_t v : values) bytes += Big(v, 2);
        return bytes;
    };
    const auto round = [](uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); };
    const struct {
        const char* what;
        std::string file;
        std::vector<uint8_t> rgba;  // what the input holds, as 8-bit red, green, blue, alpha
        bool deep;
    } cases[] = {
        {"a palette PNG with tRNS",
         MakePng(4, 1, 8, 3, {std::string("\x00\x01\x02\x03", 4)},
                 {{"PLTE", std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xC8\x64\x32", 12)},
                  {"tRNS", std::string("\x00\x55\xAA", 3)}}),
         {255, 0, 0, 0, 0, 255, 0, 85, 0, 0, 255, 170, 200, 100, 50, 255}, false},
        {"a grey PNG with tRNS", MakePng(3, 1, 8, 0, {std::string("\x32\x64\x96", 3)}, {{"tRNS", sixteen({100})}}),
         {50, 50, 50, 255, 100, 100, 100, 0, 150, 150, 150, 255}, false},
        {"an RGB PNG with tRNS", MakePng(2, 1, 8, 2, {"\x0A\x14\x1E\x28\x32\x3C"}, {{"tRNS", sixteen({10, 20, 30})}}),
         {10, 20, 30, 0, 40, 50, 60, 255}, false},
        {"a 16-bit RGB ramp",
         MakePng(3, 1, 16, 2, {sixteen({0x12FF, 0x8080, 0xFFFF, 0x0000, 0x007F, 0x0080, 0x7FFF, 0x8000, 0xFF7F})}),
         {round(0x12FF), round(0x8080), 255, 255, 0, 0, round(0x0080), 255, round(0x7FFF), round(0x8000),
          round(0xFF7F), 255},
         true},
        {"a 16-bit RGBA PNG", MakePng(1, 1, 16, 6, {sixteen({0x12FF, 0x0080, 0xFFFF, 0x1280})}),
         {19, 0, 255, round(0x1280)}, true},
        {"a 16-bit grey PNG", MakePng(2, 1, 16, 0, {sixteen({0x12FF, 0x0080})}), {19, 19, 19, 255, 0, 0, 0, 255}, true},
        {"a 32-bit BI_RGB BMP", MakeBmp32(2, 2, {1, 2, 3, 40, 50, 60, 70, 80, 90, 200, 210, 220}),
         {1, 2, 3, 255, 40, 50, 60, 255, 70, 80, 90, 255, 200, 210, 220, 255}, false},
    };
    ASSERT_EQ(cases[3].rgba[0], 19) << "0x12FF rounds to 19";
    for (const auto& c : cases) {
        const std::string in = work_ + (c.file[0] == 'B' ? "in.bmp" : "in.png");
        WriteBytes(in, c.file);
        const HostRun run = RunHost("run " + in + " " + work_ + "out.png --mode cyan");
        ASSERT_EQ(run.exitCode, 0u) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find("more than 8 bits") != std::string::npos, c.deep) << c.what << ": " << run.err;
        int w, h;
        EXPECT_EQ(Load(work_ + "out.png", &w, &h, 4), Expected(c.rgba, Cyan, 4)) << c.what;
        DeleteFileA(in.c_str());
    }
    // The note comes for each deep file of a batch, not once a run.
    WriteBytes(work_ + "deep1.png", cases[3].file);
    WriteBytes(work_ + "deep2.png", cases[3].file);
    const HostRun batch =
        RunHost("run " + work_ + "deep1.png " + work_ + "deep2.png --out-dir " + work_ + "views --mode red");
    ASSERT_EQ(batch.exitCode, 0u) << batch.err;
    EXPECT_NE(batch.err.find("deep1.png: it has more than 8 bits"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("deep2.png: it has more than 8 bits"), std::string::npos) << batch.err;
}

// A GIF's first frame comes out on its logical screen, the rest of the
// screen transparent, as stb (a decoder that is not the host's) shows it;
// of an animation or a multi-page TIFF only the first frame or page is
// converted, and the host says so.
TEST_F(Host, AGifFrameIsPlacedOnItsCanvasAndFurtherFramesOrPagesAreNamed) {
    GifFrame placed{16, 12, 32, 24, {}};
    for (int y = 0; y < placed.height; ++y) {
        for (int x = 0; x < placed.width; ++x) placed.pixels.push_back(static_cast<uint8_t>((x + y) % 3));
    }
    WriteBytes(work_ + "placed.gif", MakeGif(64, 48, {placed}, 3));
    const std::string keep = NewSettingsDirectory();
    WriteSettingsFile(keep, "12");  // no mode: the image as decoded
    HostRun run = RunHost("run " + work_ + "placed.gif " + work_ + "placed.png --dir " + keep);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    int w = 0, h = 0, sw = 0, sh = 0;
    const std::vector<uint8_t> out = Load(work_ + "placed.png", &w, &h, 4);
    const std::vector<uint8_t> reference = Load(work_ + "placed.gif", &sw, &sh, 4);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    ASSERT_EQ(out.size(), reference.size());
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i + 3], reference[i + 3]) << "alpha of pixel " << i / 4;
        if (reference[i + 3] != 0) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + i, out.begin() + i + 3),
                      std::vector<uint8_t>(reference.begin() + i, reference.begin() + i + 3))
                << "pixel " << i / 4;
        }
    }
    EXPECT_EQ(run.err, "");

    // A three-page TIFF: its first page, and the same line.
    int width, height;
    const std::vector<uint8_t> first = SampleRgb(&width, &height);
    std::vector<uint8_t> other = first;
    for (uint8_t& byte : other) byte = static_cast<uint8_t>(255 - byte);
    WriteBytes(work_ + "pages.tif", MakeTiff(width, height, {first, other, other}));
    run = RunHost("run " + work_ + "pages.tif " + work_ + "pages.png --mode magenta");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("pages.tif: only the first of its 3 frames or pages is converted"), std::string::npos)
        << run.err;
    EXPECT_EQ(Load(work_ + "pages.png", &w, &h), Expected(first, Magenta));

    const GifFrame whole{0, 0, 4, 4, std::vector<uint8_t>(16, 1)};
    WriteBytes(work_ + "animated.gif", MakeGif(4, 4, {whole, {0, 0, 4, 4, std::vector<uint8_t>(16, 2)}, whole}));
    run = RunHost("run " + work_ + "animated.gif " + work_ + "animated.png --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("animated.gif: only the first of its 3 frames or pages is converted"), std::string::npos)
        << run.err;
}

// JPEG is asked for at quality 0.95 with 4:4:4 chroma; where the encoder
// writes something else, the host says so. Read here from the file's own
// headers: the first luminance quantiser (2 at quality 95 on the usual
// scale, 8 at 75) and the first component's sampling (0x11 for 4:4:4).
TEST_F(Host, AJpegEncoderThatIgnoresItsOptionsIsNamed) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.jpg --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string jpeg = ReadWholeFile(work_ + "out.jpg");
    const size_t table = jpeg.find("\xFF\xDB"), frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(frame, std::string::npos);
    const int quantiser = static_cast<uint8_t>(jpeg[table + 5]);
    const int sampling = static_cast<uint8_t>(jpeg[frame + 11]);
    const bool asked = quantiser <= 3 && sampling == 0x11;
    EXPECT_EQ(run.err.find("ignored quality 95") == std::string::npos, asked)
        << "quantiser " << quantiser << ", sampling " << sampling << ": " << run.err;
    if (!asked) {
        EXPECT_NE(run.err.find(quantiser == 8 ? "quality about 75" : "quality about"), std::string::npos) << run.err;
    }
}

// Files as other programs write them: bytes after a JPEG's end or a GIF's
// trailer, the BMP headers of OS/2 and of the colour masks, a TIFF of a
// compression the platform may not decode. Each converts, or fails in one
// line that names the file's format and what is wrong with it; cut files
// are refused by their structure before any decoder sees them.
TEST_F(Host, FilesOtherProgramsWriteConvertAndCutOnesAreNamed) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 95));
    const std::string jpeg = ReadWholeFile(work_ + "plain.jpg");
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < sample.size(); ++i) rgb.push_back(sample[i]);
    std::string strip(rgb.begin(), rgb.end());
    const std::string tiff = MakeTaggedTiff(width, height, strip, 1, "", 0);
    const struct {
        const char* name;
        std::string bytes;
        bool exact;           // the pixels are the sample's (a lossless file)
        const char* failure;  // "" when it converts
    } cases[] = {
        {"trailing.jpg", jpeg + std::string(4096, '\x33'), false, ""},
        {"trailing.gif", MakeGif(4, 2, {{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}}}) + std::string(100, '\0'), false, ""},
        {"os2.bmp", MakeBmpWithHeader(width, height, sample, 12), true, ""},
        {"masks52.bmp", MakeBmpWithHeader(width, height, sample, 52), true, ""},
        {"masks56.bmp", MakeBmpWithHeader(width, height, sample, 56), true, ""},
        {"whole.tif", tiff, true, ""},
        {"cut.tif", tiff.substr(0, tiff.size() - 10), false,
         "cut.tif: a truncated or damaged TIFF file: it ends inside its image data (strip 1 of 1)"},
        {"cut.gif", MakeGif(4, 2, {{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}}}).substr(0, 30), false,
         "cut.gif: a truncated or damaged GIF file: it ends inside an image"},
    };
    for (const auto& c : cases) {
        WriteBytes(work_ + c.name, c.bytes);
        const HostRun run = RunHost("run " + work_ + c.name + " " + work_ + "out.png --mode red");
        if (*c.failure != '\0') {
            EXPECT_EQ(run.exitCode, 1u) << c.name;
            EXPECT_NE(run.err.find(c.failure), std::string::npos) << c.name << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
            EXPECT_FALSE(Exists(work_ + "out.png")) << c.name;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
        int w = 0, h = 0;
        const std::vector<uint8_t> out = Load(work_ + "out.png", &w, &h);
        EXPECT_FALSE(out.empty()) << c.name;
        if (c.exact) {
            EXPECT_EQ(w, width);
            EXPECT_EQ(out, Expected(sample, Red)) << c.name;
        }
        DeleteFileA((work_ + "out.png").c_str());
    }
    // JPEG compression inside a TIFF: converted where the platform decodes
    // it, else named with its compression.
    WriteBytes(work_ + "jpeg-in.tif", MakeTaggedTiff(width, height, jpeg, 7, "", 0));
    const HostRun run = RunHost("run " + work_ + "jpeg-in.tif " + work_ + "out.png --mode red");
    if (run.exitCode != 0) {
        EXPECT_NE(run.err.find("jpeg-in.tif: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("JPEG (7)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("TIFF"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The light views have 256 colours at most: their PNGs are indexed, and hold
// the same pixels as the colours would.
// A file is converted when every row its decoder gives comes from it: an
// RLE BMP's stream is walked for its rows, a GIF is read for its first
// frame however its later ones end, a BMP needs no padding after its last
// pixel, and a PNG's critical chunks must hold their CRCs. A kind of file
// the decoder cannot read is named as users know it.
TEST_F(Host, FilesAreConvertedWhenEveryRowComesFromThem) {
    const std::vector<uint8_t> indexes{0, 1, 2, 3, 3, 2, 1, 0};
    const std::vector<uint8_t> colours{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> rgb;
    for (uint8_t index : indexes) rgb.insert(rgb.end(), &colours[3 * index], &colours[3 * index] + 3);
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    const std::string padded = MakeBmpWithHeader(width, height, sample, 12);  // rows of 21 bytes, padded to 24
    const GifFrame frame{0, 0, 4, 2, indexes};
    const std::string twoFrames = MakeGif(4, 2, {frame, frame});
    // An indexed PNG whose palette's CRC is wrong: 8 + 25 bytes, then PLTE.
    std::string palettePng = MakePng(4, 2, 8, 3, {std::string("\0\1\2\3", 4), std::string("\3\2\1\0", 4)},
                                     {{"PLTE", std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12)}});
    palettePng[33 + 8 + 12] ^= 1;
    const struct {
        const char* name;
        std::string bytes;
        const std::vector<uint8_t>* pixels;  // what the output holds, before the mode; null for a failure
        const char* line;                    // the one line on stderr; "" for none
    } cases[] = {
        {"rle.bmp", MakeRle8Bmp(4, 2, indexes), &rgb, ""},
        {"rle-short.bmp", MakeRle8Bmp(4, 2, indexes, 1), nullptr,
         "rle-short.bmp: a truncated or damaged BMP file: its compressed pixels end after 1 of its 2 rows"},
        {"rle-tall.bmp", MakeRle8Bmp(4, 2, indexes).replace(22, 4, Little(100000, 4)), nullptr,
         "rle-tall.bmp: a truncated or damaged BMP file: its compressed pixels end after 2 of its 100000 rows"},
        {"unpadded.bmp", padded.substr(0, padded.size() - 3), &sample, ""},
        {"untrailed.gif", MakeGif(4, 2, {frame}).substr(0, MakeGif(4, 2, {frame}).size() - 1), &rgb, ""},
        {"cut-later.gif", twoFrames.substr(0, twoFrames.size() - 6), &rgb,
         "cut-later.gif: only the first of its 2 frames or pages is converted (its frame 2 is cut short)"},
        {"palette.png", palettePng, nullptr,
         "palette.png: a truncated or damaged PNG file: its PLTE chunk is damaged (its CRC does not match)"},
        {"big.tif", std::string("II+\0\x08\0\0\0", 8) + Little(16, 4) + std::string(4, '\0'), nullptr,
         "big.tif: it is a BigTIFF (a TIFF of 64-bit offsets), which the platform's decoder cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(work_ + c.name, c.bytes);
        DeleteFileW(Wide(work_ + "out.png").c_str());
        const HostRun run = RunHost("run " + work_ + c.name + " " + work_ + "out.png --mode red");
        EXPECT_EQ(run.exitCode, c.pixels == nullptr ? 1u : 0u) << run.err;
        EXPECT_EQ(run.err, *c.line == '\0' ? std::string() : "quarvelton-host: " + work_ + c.line + "\n");
        if (c.pixels == nullptr) {
            EXPECT_FALSE(Exists(work_ + "out.png"));
            continue;
        }
        int w = 0, h = 0;
        EXPECT_EQ(Load(work_ + "out.png", &w, &h), Expected(*c.pixels, Red));
    }
}

TEST_F(Host, APngOfFewColoursIsIndexedAndLossless) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    for (int mode = 0; mode < kModeCount; ++mode) {
        const std::string out = work_ + "out." + kModes[mode].name + ".png";
        const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode " + kModes[mode].name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string png = ReadWholeFile(out);
        EXPECT_EQ(static_cast<uint8_t>(png[25]), 3) << kModes[mode].name << ": IHDR colour type";
        int w, h;
        EXPECT_EQ(Load(out, &w, &h), Expected(sample, mode)) << kModes[mode].name;
    }
}

// Up to 256 colours a PNG is written indexed, past that as colours: an
// image left unfiltered (a saved mode outside 0-5) keeps every colour it
// has. The same bytes whether it is held in memory or converted row by row.
TEST_F(Host, APaletteTakesNoMoreThan256Colours) {
    const std::string keep = NewSettingsDirectory();
    WriteSettingsFile(keep, "12");
    for (const int colours : {256, 257}) {
        // 512 x 512 pixels: 2 MiB held with its view, past --memory 1.
        const int side = 512;
        std::vector<uint8_t> rgb;
        for (int i = 0; i < side * side; ++i) {
            const int c = i % colours;
            rgb.insert(rgb.end(), {uint8_t(c * 7), uint8_t(c * 13 >> 1), uint8_t(c >> 8)});
        }
        const std::string in = work_ + "colours" + std::to_string(colours) + ".png";
        ASSERT_TRUE(stbi_write_png(in.c_str(), side, side, 3, rgb.data(), side * 3));
        std::string written[2];
        for (int path = 0; path < 2; ++path) {
            const std::string out = work_ + "out" + std::to_string(colours) + "-" + std::to_string(path) + ".png";
            const HostRun run = RunHost("run " + in + " " + out + " --dir " + keep + (path == 1 ? " --memory 1" : ""));
            ASSERT_EQ(run.exitCode, 0u) << run.err;
            written[path] = ReadWholeFile(out);
            EXPECT_EQ(static_cast<uint8_t>(written[path][25]), colours <= 256 ? 3 : 2) << colours << ": IHDR colour type";
            int w, h;
            EXPECT_EQ(Load(out, &w, &h), rgb) << colours << " colours, path " << path;
        }
        EXPECT_EQ(written[0], written[1]) << colours << ": held and row by row differ";
    }
}

}  // namespace
