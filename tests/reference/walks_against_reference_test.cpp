// The host's walks held to the reference decoders: a file the walk calls
// whole decodes there, every row of its first image, for files the
// reference encoders write, the fuzzer's seeds, and every cut and damaged
// copy of them. Two differences stay, where no row is made up: damage
// inside compressed image data (a zlib, Huffman or LZW stream), which only
// decoding shows and the walk leaves to the platform's decoder, and a header
// field a decoder refuses before it gives any row, which it says itself.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/image_format.h"
#include "tests/reference/reference_decoders.h"
#include "tests/reference/reference_files.h"

namespace {

struct NamedFile {
    std::string name, bytes;
};

std::string Seed(const std::string& name) {
    std::ifstream file(std::string(QUARVELTON_FORMAT_SEEDS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<NamedFile> Files() {
    return {
        {"PNG", EncodePng(37, 23, false, false)},
        {"Adam7 PNG", EncodePng(37, 23, false, true)},
        {"indexed PNG", EncodePng(37, 23, true, false)},
        {"baseline JPEG", EncodeJpeg(37, 23, false, 0)},
        {"progressive JPEG", EncodeJpeg(37, 23, true, 0)},
        {"JPEG of eight restart intervals", EncodeJpeg(24, 64, false, 1)},
        {"uncompressed TIFF", EncodeTiff(37, 23, COMPRESSION_NONE, 5, false)},
        {"LZW TIFF", EncodeTiff(37, 23, COMPRESSION_LZW, 8, false)},
        {"Deflate TIFF", EncodeTiff(37, 23, COMPRESSION_ADOBE_DEFLATE, 23, false)},
        {"PackBits TIFF", EncodeTiff(37, 23, COMPRESSION_PACKBITS, 4, false)},
        {"tiled TIFF", EncodeTiff(37, 23, COMPRESSION_NONE, 0, true)},
        {"tiled LZW TIFF", EncodeTiff(37, 23, COMPRESSION_LZW, 0, true)},
        {"GIF", EncodeGif(37, 23, 1)},
        {"GIF of three frames", EncodeGif(17, 9, 3)},
        // The fuzzer's seeds that hold decodable data (the others are structure only).
        {"stb.png", Seed("stb.png")},
        {"stb.jpg", Seed("stb.jpg")},
        {"metadata.tif", Seed("metadata.tif")},
        {"frames.gif", Seed("frames.gif")},
    };
}

TEST(WalksAgainstReference, EveryFileIsWholeToBoth) {
    for (const NamedFile& file : Files()) {
        ASSERT_GT(file.bytes.size(), 50u) << file.name;
        const FileFacts facts = WalkFile(MemoryBytes(file.bytes), WalkDepth::Whole);
        EXPECT_NE(facts.format, nullptr) << file.name;
        EXPECT_EQ(std::string(facts.damage.begin(), facts.damage.end()), "") << file.name;
        const ReferenceVerdict verdict = DecodeWithReference(file.bytes);
        EXPECT_TRUE(verdict.decoded && verdict.whole) << file.name << ": " << verdict.why;
    }
}

// At most this many disagreements are printed for one file.
constexpr int kShown = 5;

TEST(WalksAgainstReference, NoCutCopyIsWholeToTheWalkAlone) {
    for (const NamedFile& file : Files()) {
        int shown = 0;
        for (size_t length = 0; length < file.bytes.size() && shown < kShown; ++length) {
            const std::string why = WalkDisagreement(file.bytes.substr(0, length));
            if (why.empty()) continue;
            ADD_FAILURE() << file.name << " cut to " << length << " of " << file.bytes.size() << " bytes: " << why;
            ++shown;
        }
    }
}

TEST(WalksAgainstReference, NoDamagedCopyIsWholeToTheWalkAlone) {
    for (const NamedFile& file : Files()) {
        int shown = 0;
        for (size_t at = 0; at < file.bytes.size() && shown < kShown; ++at) {
            for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
                std::string damaged = file.bytes;
                damaged[at] = static_cast<char>(damaged[at] ^ flip);
                const std::string why = WalkDisagreement(damaged);
                if (why.empty()) continue;
                ADD_FAILURE() << file.name << " with byte " << at << " xor " << int{flip} << ": " << why;
                ++shown;
                break;
            }
        }
    }
}

}  // namespace
