#include "host/format/gif_format.h"

#include "host/format/byte_order.h"

namespace {

constexpr int kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr int kComment = 0xFE;  // an extension's label

// A colour table's bytes by its block's flags: 3 x 2^(n + 1) when present.
uint64_t ColourTableBytes(int flags) { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; }

// The offset after the sub-blocks from `at` and their terminator; 0 when the file ends first.
uint64_t AfterSubBlocks(ByteCursor& bytes, uint64_t at) {
    for (;;) {
        const int length = bytes.At(at);
        if (length < 0) return 0;
        at += 1 + static_cast<uint64_t>(length);
        if (length == 0) return at;
    }
}

}  // namespace

void WalkGif(const ByteSource& file, WalkDepth depth, FileFacts* facts) {
    const std::string screen = file.Read(0, 13);
    if (screen.size() < 13) {
        facts->damage = L"it ends inside its header";
        return;
    }
    facts->width = ReadLittleEndian(screen, 6, 2);
    facts->height = ReadLittleEndian(screen, 8, 2);
    if (depth == WalkDepth::Size) return;
    ByteCursor bytes(file);
    uint32_t images = 0;
    uint64_t afterImages = 0;  // the end of the last whole image
    for (uint64_t at = 13 + ColourTableBytes(ByteAt(screen, 10));;) {
        const int block = bytes.At(at);
        if (block == kTrailer) break;  // what follows is not the image's
        if (block < 0 && images > 0 && at == bytes.size()) {
            // Only the trailer is missing: every image is whole.
            facts->gifEndsAt = at;
            break;
        }
        if (block < 0) {
            facts->damage = L"it ends before its trailer";
            return;
        }
        if (block == kExtension) {
            const int label = bytes.At(at + 1);
            if (label == kComment) facts->metadata.others.push_back(L"its comment");
            at = label < 0 ? 0 : AfterSubBlocks(bytes, at + 2);
        } else if (block == kImage) {
            const int flags = bytes.At(at + 9);
            // The descriptor (10 bytes), its colour table, the code size, the data.
            at = flags < 0 ? 0 : AfterSubBlocks(bytes, at + 10 + ColourTableBytes(flags) + 1);
        } else {
            facts->damage = L"it holds a block of no known kind";
            return;
        }
        if ((at == 0 || at > bytes.size()) && images > 0) {
            // Cut after a whole first image: that image is converted, and the
            // decoder is given the file up to the last whole one.
            facts->gifEndsAt = afterImages;
            facts->cutFrames = L"its frame " + std::to_wstring(images + 1) + L" is cut short";
            if (block == kImage) ++images;
            break;
        }
        if (at == 0 || at > bytes.size()) {
            facts->damage = block == kImage ? L"it ends inside an image" : L"it ends inside an extension";
            return;
        }
        if (block == kImage) {
            ++images;
            afterImages = at;
        }
            }
    if (images == 0) facts->damage = L"it holds no image";
    facts->frames = images == 0 ? 1 : images;
}

std::string GifWithTrailer(const ByteSource& file, uint64_t endsAt) {
    return file.Read(0, static_cast<uint32_t>(endsAt)) + static_cast<char>(kTrailer);
}
