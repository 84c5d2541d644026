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

// The pixels an image's LZW data gives, counted without keeping them: the
// data decoded code by code from its sub-blocks at `at` (after the minimum
// code size) to its end code, each code's string length tracked. Empty when
// it gives at least `pixels`; else why not. The platform's decoder makes up
// what the data lacks. *after: the offset after the sub-blocks and their
// terminator (0 when the file ends first), found from where the decoding
// stopped, so that no sub-block is read twice.
std::wstring LzwDamage(ByteCursor& bytes, uint64_t at, int minimumCodeSize, uint64_t pixels, uint64_t* after) {
    *after = 0;
    if (minimumCodeSize < 2 || minimumCodeSize > 8) return L"its first image's code size is out of range";
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    uint16_t lengths[4096];
    int size = minimumCodeSize + 1, next = end + 1, previous = -1;
    uint64_t given = 0;
    uint32_t bits = 0;
    int held = 0, blockLeft = 0;
    bool terminated = false;  // the terminator read: `at` is past it
    // Where the sub-blocks end, from where the decoding stands.
    const auto end_of_blocks = [&] {
        if (terminated) return at;
        return blockLeft < 0 ? uint64_t{0} : AfterSubBlocks(bytes, at + static_cast<uint64_t>(blockLeft));
    };
    for (;;) {
        while (held < size) {
            if (blockLeft == 0) {
                blockLeft = bytes.At(at++);
                terminated = blockLeft == 0;
                if (blockLeft <= 0) blockLeft = -1;
                if (blockLeft < 0) break;
            }
            const int byte = bytes.At(at++);
            if (byte < 0) break;
            --blockLeft;
            bits |= static_cast<uint32_t>(byte) << held;
            held += 8;
        }
        if (held < size) break;  // the data ends without its end code
        const int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear) {
            size = minimumCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        uint16_t length;
        if (code < clear) {
            length = 1;
        } else if (code < next && previous >= 0) {
            length = lengths[code];
        } else if (code == next && previous >= 0) {
            length = static_cast<uint16_t>(lengths[previous] + 1);  // the previous string and its own first pixel
        } else {
            return L"its first image's data is damaged (a code not yet defined)";
        }
        if (previous >= 0 && next < 4096) {
            lengths[next] = static_cast<uint16_t>(lengths[previous] + 1);
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        if (code < clear) lengths[code] = 1;
        previous = code;
        given += length;
        if (given >= pixels) {
            *after = end_of_blocks();
            return L"";
        }
    }
    *after = end_of_blocks();
    return given >= pixels ? L""
                           : L"its first image's data ends after " + std::to_wstring(given) + L" of its " +
                                 std::to_wstring(pixels) + L" pixels";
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
            const uint64_t data = at + 10 + ColourTableBytes(flags) + 1;
            if (flags >= 0 && images == 0 && data <= bytes.size()) {
                const std::string descriptor = file.Read(at, 10);
                const uint64_t pixels = uint64_t{ReadLittleEndian(descriptor, 5, 2)} * ReadLittleEndian(descriptor, 7, 2);
                facts->damage = LzwDamage(bytes, data, bytes.At(data - 1), pixels, &at);
                if (!facts->damage.empty()) return;
            } else {
                at = flags < 0 ? 0 : AfterSubBlocks(bytes, data);
            }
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
