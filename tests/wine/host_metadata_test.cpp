// What of an input's metadata its outputs carry, and the line for what they do
// not.
#include "tests/wine/host_support.h"

namespace {

using namespace host_test;

// An input's ICC profile, resolution and EXIF (orientation 6: a phone held
// upright) reach each output that can hold them, read back with readers of
// our own; what an output cannot hold is named in one line.
TEST_F(Host, ProfileResolutionAndExifGoWithTheImage) {
    std::string profile = IccProfile("RGB ");
    int zlibSize = 0;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(profile.data()),
                                             static_cast<int>(profile.size()), &zlibSize, 8);
    const std::string compressed(reinterpret_cast<char*>(zlib), zlibSize);
    free(zlib);
    const std::string exif("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00", 26);
    const std::string dpi300 = Big(11811, 4) + Big(11811, 4) + '\x01';
    WriteBytes(work_ + "in.png", MakePng(2, 2, 8, 2, {"\x0A\x14\x1E\x28\x32\x3C", "\x46\x50\x5A\x64\x6E\x78"},
                                         {{"iCCP", std::string("camera\0\0", 8) + compressed},
                                          {"pHYs", dpi300},
                                          {"gAMA", Big(45455, 4)},
                                          {"eXIf", exif},
                                          {"tEXt", std::string("Software\0a converter", 20)},
                                          {"tIME", Big(2026, 2) + "\x0C\x15\x05\x06\x07"}}));
    for (const char* extension : {"png", "jpg", "tif", "bmp"}) {
        const std::string out = work_ + "out." + extension;
        const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string bytes = ReadWholeFile(out);
        const std::string kind = extension;
        if (kind == "png") {
            EXPECT_EQ(ChunkData(bytes, "iCCP"), std::string("camera\0\0", 8) + compressed);
            EXPECT_EQ(ChunkData(bytes, "eXIf"), exif);
            EXPECT_EQ(ChunkData(bytes, "pHYs"), dpi300);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA\n"), std::string::npos) << run.err;
        } else if (kind == "jpg") {
            EXPECT_EQ(JpegSegmentData(bytes, 0xE1, std::string("Exif\0\0", 6)), exif);
            EXPECT_EQ(JpegSegmentData(bytes, 0xE0, std::string("JFIF\0", 5)).substr(2, 5), std::string("\x01\x01\x2C\x01\x2C", 5))
                << "JFIF density: 300 x 300 dots an inch";
            // The PNG's compressed profile, inflated, in one APP2 segment.
            EXPECT_EQ(JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)), std::string("\x01\x01", 2) + profile);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA\n"), std::string::npos) << run.err;
        } else if (kind == "tif") {
            EXPECT_EQ(TiffRational(bytes, 282), 300) << "XResolution";
            // Asked for Deflate; an encoder that writes it uncompressed is named.
            const int compression = TiffShort(bytes, 259);
            EXPECT_TRUE(compression == 8 || compression == 1) << compression;
            EXPECT_EQ(run.err.find("wrote it uncompressed") != std::string::npos, compression == 1) << run.err;
            // The profile and the orientation in its directory; the rest of EXIF is not.
            EXPECT_EQ(TiffShort(bytes, 274), 6) << "Orientation";
            EXPECT_EQ(TiffUndefined(bytes, 34675), profile);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA, EXIF\n"), std::string::npos) << run.err;
        } else {
            int32_t perMetre = 0;
            memcpy(&perMetre, &bytes[38], 4);
            EXPECT_EQ(perMetre, 11811) << "biXPelsPerMeter";
            EXPECT_NE(run.err.find("gAMA, the ICC profile, EXIF (its orientation too)"), std::string::npos) << run.err;
        }
    }
    // Its text and time chunks, which do not change how it looks, are named
    // only when asked; with --quiet nothing is said.
    const HostRun verbose = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode red --verbose");
    EXPECT_EQ(verbose.err, "quarvelton-host: " + work_ + "out.png: not carried over from " + work_ +
                               "in.png: gAMA, tEXt, tIME\n");
    const HostRun quiet = RunHost("run " + work_ + "in.png " + work_ + "out.bmp --mode red --quiet");
    EXPECT_EQ(quiet.out + quiet.err, "");
    // A JPEG's profile and EXIF into a PNG: the profile stored in iCCP.
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 90));
    std::string jpeg = ReadWholeFile(work_ + "plain.jpg");
    const auto segment = [](int marker, const std::string& data) {
        const size_t length = data.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 255)} + data;
    };
    jpeg.insert(2, segment(0xE1, std::string("Exif\0\0", 6) + exif) +
                       segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile));
    WriteBytes(work_ + "tagged.jpg", jpeg);
    const HostRun run = RunHost("run " + work_ + "tagged.jpg " + work_ + "from-jpeg.png --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string png = ReadWholeFile(work_ + "from-jpeg.png");
    EXPECT_EQ(ChunkData(png, "eXIf"), exif);
    EXPECT_EQ(PngProfile(png), profile);
    EXPECT_EQ(run.err.find("not carried over"), std::string::npos) << run.err;
}

// An output carries only the metadata that still describes its pixels,
// which are RGB: a CMYK or grey profile is dropped with a line saying why; a
// TIFF's profile and orientation reach every output that holds them; a
// resolution is written only where the input declares one.
TEST_F(Host, MetadataGoesOnlyWhereItStillDescribesThePixels) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    // A grey PNG with a grey profile; an RGB JPEG with a CMYK one.
    std::vector<uint8_t> grey(sample.begin(), sample.begin() + width * height);
    ASSERT_TRUE(stbi_write_png((work_ + "grey.png").c_str(), width, height, 1, grey.data(), width));
    std::string greyPng = ReadWholeFile(work_ + "grey.png");
    const std::string greyProfile = IccProfile("GRAY");
    int zlibSize = 0;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(greyProfile.data())),
                                             static_cast<int>(greyProfile.size()), &zlibSize, 8);
    greyPng.insert(33, PngChunk("iCCP", std::string("grey\0\0", 6) + std::string(reinterpret_cast<char*>(zlib), zlibSize)));
    free(zlib);
    WriteBytes(work_ + "grey-icc.png", greyPng);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 90));
    std::string cmyk = ReadWholeFile(work_ + "plain.jpg");
    const std::string cmykProfile = IccProfile("CMYK");
    const size_t length = cmykProfile.size() + 16;
    cmyk.insert(2, std::string{'\xFF', '\xE2', static_cast<char>(length >> 8), static_cast<char>(length & 255)} +
                       std::string("ICC_PROFILE\0\x01\x01", 14) + cmykProfile);
    WriteBytes(work_ + "cmyk-icc.jpg", cmyk);
    const struct {
        const char* in;
        const char* space;
    } mismatched[] = {{"grey-icc.png", "a grey profile"}, {"cmyk-icc.jpg", "a CMYK profile"}};
    for (const auto& c : mismatched) {
        for (const char* extension : {"png", "jpg"}) {
            const std::string out = work_ + "out." + extension;
            const HostRun run = RunHost("run " + work_ + c.in + " " + out + " --mode magenta");
            ASSERT_EQ(run.exitCode, 0u) << run.err;
            const std::string bytes = ReadWholeFile(out);
            EXPECT_EQ(std::string(extension) == "png" ? ChunkData(bytes, "iCCP")
                                                      : JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)),
                      "<none>")
                << c.in << " to " << extension;
            EXPECT_NE(run.err.find(std::string(": the ICC profile (") + c.space + ", and the pixels written are RGB)\n"),
                      std::string::npos)
                << run.err;
        }
    }
    // A TIFF with an RGB profile, turned a quarter (orientation 6), and no resolution.
    const std::string profile = IccProfile("RGB ");
    WriteBytes(work_ + "scan.tif", MakeTaggedTiff(width, height, std::string(sample.begin(), sample.end()), 1, profile, 6));
    for (const char* extension : {"png", "jpg", "tif", "bmp"}) {
        const std::string out = work_ + "scan-out." + extension;
        const HostRun run = RunHost("run " + work_ + "scan.tif " + out + " --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string bytes = ReadWholeFile(out), kind = extension;
        if (kind == "png") {
            EXPECT_EQ(PngProfile(bytes), profile);
            EXPECT_EQ(TiffShort(ChunkData(bytes, "eXIf"), 274), 6) << "the orientation in EXIF";
            EXPECT_EQ(ChunkData(bytes, "pHYs"), "<none>") << "no resolution where the input declares none";
            int w, h;
            EXPECT_EQ(Load(out, &w, &h), Expected(sample, Red)) << "the pixels are not turned";
        } else if (kind == "jpg") {
            EXPECT_EQ(JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)), std::string("\x01\x01", 2) + profile);
            EXPECT_EQ(TiffShort(JpegSegmentData(bytes, 0xE1, std::string("Exif\0\0", 6)), 274), 6);
        } else if (kind == "tif") {
            EXPECT_EQ(TiffShort(bytes, 274), 6);
            EXPECT_EQ(TiffUndefined(bytes, 34675), profile);
            EXPECT_EQ(TiffShort(bytes, 296), 1) << "ResolutionUnit: no absolute unit";
            EXPECT_EQ(TiffRational(bytes, 282), 1) << "XResolution 1/1, which baseline TIFF asks for";
            EXPECT_EQ(TiffRational(bytes, 283), 1) << "YResolution 1/1";
        } else {
            int32_t perMetre = -1;
            memcpy(&perMetre, &bytes[38], 4);
            EXPECT_EQ(perMetre, 0) << "biXPelsPerMeter: none declared";
            EXPECT_NE(run.err.find("not carried over from " + work_ + "scan.tif: the ICC profile, the orientation\n"),
                      std::string::npos)
                << run.err;
        }
        if (kind != "bmp") {
            EXPECT_EQ(run.err.find("not carried over"), std::string::npos) << kind << ": " << run.err;
        }
    }
}

// A resolution of no unit, only the pixels' aspect ratio, goes into every
// output that can say so, and is named where one cannot; one declared in
// dots per centimetre stays in them.
TEST_F(Host, AnAspectRatioAndDotsPerCentimetreAreKept) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) rows.emplace_back(sample.begin() + 3 * width * y, sample.begin() + 3 * width * (y + 1));
    WriteBytes(work_ + "aspect.png", MakePng(width, height, 8, 2, rows, {{"pHYs", Big(3, 4) + Big(2, 4) + std::string(1, '\0')}}));
    for (const char* extension : {"png", "jpg", "tif", "bmp"}) {
        const std::string out = work_ + "aspect-out." + extension, kind = extension;
        const HostRun run = RunHost("run " + work_ + "aspect.png " + out + " --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string bytes = ReadWholeFile(out);
        if (kind == "png") {
            EXPECT_EQ(ChunkData(bytes, "pHYs"), Big(3, 4) + Big(2, 4) + std::string(1, '\0'));
        } else if (kind == "jpg") {
            EXPECT_EQ(bytes.substr(13, 5), std::string("\0\0\x03\0\x02", 5)) << "JFIF units 0, density 3 : 2";
        } else if (kind == "tif") {
            EXPECT_EQ(TiffShort(bytes, 296), 1) << "ResolutionUnit: none";
            EXPECT_EQ(TiffRational(bytes, 282), 3);
            EXPECT_EQ(TiffRational(bytes, 283), 2);
        } else {
            EXPECT_NE(run.err.find("not carried over from " + work_ + "aspect.png: the aspect ratio (BMP holds a resolution only)"),
                      std::string::npos)
                << run.err;
        }
    }
    // 118 dots a centimetre in a JPEG stays so in a JPEG, not 300 an inch.
    ASSERT_TRUE(stbi_write_jpg((work_ + "cm.jpg").c_str(), width, height, 3, sample.data(), 90));
    std::string jpeg = ReadWholeFile(work_ + "cm.jpg");
    ASSERT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
    jpeg.replace(13, 5, std::string("\x02\0\x76\0\x76", 5));
    WriteBytes(work_ + "cm.jpg", jpeg);
    const HostRun run = RunHost("run " + work_ + "cm.jpg " + work_ + "cm-out.jpg --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(ReadWholeFile(work_ + "cm-out.jpg").substr(13, 5), std::string("\x02\0\x76\0\x76", 5));
}

}  // namespace
