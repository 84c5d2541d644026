// The host's own PNG writer held to libpng: every image it writes decodes
// there to the very pixels given, whatever the colour type, the size and the
// number of threads, and the bytes are the same for any number of threads.
#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/image_format.h"
#include "host/format/png_writer.h"

namespace {

// Runs the tasks on a thread each.
void OnThreads(std::vector<std::function<void()>>& tasks) {
    std::vector<std::thread> threads;
    for (std::function<void()>& task : tasks) threads.emplace_back(task);
    for (std::thread& thread : threads) thread.join();
}

void InOrder(std::vector<std::function<void()>>& tasks) {
    for (std::function<void()>& task : tasks) task();
}

struct Image {
    PngHeader header;
    std::vector<uint8_t> rows;  // in the PNG's layout
};

// Noise and smooth ramps side by side, so that every filter has rows it wins.
Image MakeImage(PngColour colour, uint32_t width, uint32_t height, uint32_t seed) {
    Image image;
    image.header.width = width;
    image.header.height = height;
    image.header.colour = colour;
    if (colour == PngColour::Indexed) {
        for (uint32_t i = 0; i < 200; ++i) image.header.palette.push_back(0xFF000000u | (i * 0x010203u));
    }
    const size_t rowBytes = PngWriter::RowBytes(image.header);
    std::mt19937 random(seed);
    image.rows.resize(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            const uint8_t ramp = static_cast<uint8_t>(i / 3 + y);
            uint8_t value = i < rowBytes / 2 ? ramp : static_cast<uint8_t>(random());
            if (colour == PngColour::Indexed) value %= 200;
            image.rows[y * rowBytes + i] = value;
        }
    }
    return image;
}

std::string Write(const Image& image, const TaskRunner& runner, size_t bandsAtOnce) {
    std::string file;
    PngWriter writer(image.header, [&](std::string_view bytes) { file.append(bytes); return true; }, runner, bandsAtOnce);
    EXPECT_TRUE(writer.Start());
    const size_t rowBytes = PngWriter::RowBytes(image.header);
    for (uint32_t y = 0; y < image.header.height; ++y) EXPECT_TRUE(writer.WriteRow(&image.rows[y * rowBytes]));
    EXPECT_TRUE(writer.Finish());
    return file;
}

// The image as libpng decodes it, as RGBA; empty when it refuses it.
std::vector<uint8_t> DecodeWithLibpng(const std::string& file, std::string* why) {
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, file.data(), file.size())) {
        *why = decoded.message;
        return {};
    }
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    if (!png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr)) {
        *why = decoded.message;
        return {};
    }
    return pixels;
}

// The pixels given, as RGBA.
std::vector<uint8_t> AsRgba(const Image& image) {
    std::vector<uint8_t> rgba;
    const size_t pixels = size_t{image.header.width} * image.header.height;
    for (size_t p = 0; p < pixels; ++p) {
        switch (image.header.colour) {
            case PngColour::Rgb: rgba.insert(rgba.end(), {image.rows[3 * p], image.rows[3 * p + 1], image.rows[3 * p + 2], 255}); break;
            case PngColour::Rgba: rgba.insert(rgba.end(), &image.rows[4 * p], &image.rows[4 * p] + 4); break;
            case PngColour::Indexed: {
                const uint32_t colour = image.header.palette[image.rows[p]];
                rgba.insert(rgba.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                         static_cast<uint8_t>(colour), 255});
                break;
            }
        }
    }
    return rgba;
}

TEST(PngWriter, WritesWhatLibpngDecodesToTheSamePixelsAndTheSameBytesOnAnyThreads) {
    const struct {
        PngColour colour;
        uint32_t width, height;
    } cases[] = {
        {PngColour::Rgb, 700, 1300},      // 2.7 MB: three bands
        {PngColour::Rgba, 513, 1100},     // rows that do not divide a band
        {PngColour::Indexed, 4000, 700},
        {PngColour::Rgb, 1, 1},
        {PngColour::Rgba, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.colour)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const Image image = MakeImage(c.colour, c.width, c.height, c.width * 31 + c.height);
        const std::string alone = Write(image, InOrder, 1);
        for (const size_t bands : {size_t{2}, size_t{8}}) EXPECT_EQ(Write(image, OnThreads, bands), alone) << bands;
        std::string why;
        EXPECT_EQ(DecodeWithLibpng(alone, &why), AsRgba(image)) << why;
        // Our own walk finds the file whole: every chunk's CRC, the zlib stream and its checksum.
        const FileFacts facts = WalkFile(MemoryBytes(alone), WalkDepth::Whole);
        EXPECT_TRUE(facts.damage.empty()) << std::string(facts.damage.begin(), facts.damage.end());
        EXPECT_EQ(facts.width, c.width);
    }
}

TEST(PngWriter, DeclaresTheResolutionAndCompressesAtTheLevelAsked) {
    Image image = MakeImage(PngColour::Rgb, 600, 600, 7);
    image.header.dpiX = 300;
    image.header.dpiY = 150;
    const FileFacts facts = WalkFile(MemoryBytes(Write(image, InOrder, 1)), WalkDepth::Whole);
    EXPECT_NEAR(facts.metadata.resolution.x, 300, 0.013);  // to half a dot a metre
    EXPECT_NEAR(facts.metadata.resolution.y, 150, 0.013);

    image.header.level = 1;
    const size_t fast = Write(image, InOrder, 1).size();
    image.header.level = 9;
    const std::string small = Write(image, InOrder, 1);
    EXPECT_LT(small.size(), fast);
    std::string why;
    EXPECT_EQ(DecodeWithLibpng(small, &why), AsRgba(image)) << why;
}

TEST(PngWriter, RefusesRowsItWasNotPromised) {
    const Image image = MakeImage(PngColour::Rgb, 4, 2, 1);
    PngWriter writer(image.header, [](std::string_view) { return true; }, InOrder, 1);
    EXPECT_FALSE(writer.WriteRow(image.rows.data()));  // before Start
    ASSERT_TRUE(writer.Start());
    EXPECT_TRUE(writer.WriteRow(image.rows.data()));
    EXPECT_FALSE(writer.Finish());  // a row short
    PngWriter failing(image.header, [](std::string_view) { return false; }, InOrder, 1);
    EXPECT_FALSE(failing.Start());  // the sink's failure is the writer's
}

}  // namespace
