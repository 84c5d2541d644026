// Writes an image of random pixels, large enough that a run over it takes a
// while: noise_image OUT.bmp WIDTH HEIGHT, or noise_image OUT.png WIDTH
// HEIGHT to have it carry an RGB profile and an EXIF orientation too.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <zlib.h>

#include "tests/common/image_bytes.h"

namespace {

using namespace image_bytes;

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string checked = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(checked.data()), static_cast<uInt>(checked.size()));
    return Big(static_cast<uint32_t>(data.size()), 4) + checked + Big(static_cast<uint32_t>(crc), 4);
}

// A PNG of the pixels with iCCP and eXIf after its IHDR.
bool WritePngWithMetadata(const char* path, int width, int height, std::vector<unsigned char>& pixels) {
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), width * 3, width, height, 3, &size);
    if (png == nullptr) return false;
    std::string file(reinterpret_cast<char*>(png), static_cast<size_t>(size));
    STBIW_FREE(png);
    std::string profile = IccProfile("RGB ");
    int zlibSize = 0;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(&profile[0]),
                                             static_cast<int>(profile.size()), &zlibSize, 8);
    const std::string chunks = Chunk("iCCP", std::string("test\0\0", 6) + std::string(reinterpret_cast<char*>(zlib), zlibSize)) +
                               Chunk("eXIf", Exif(6));
    STBIW_FREE(zlib);
    file.insert(33, chunks);
    FILE* out = fopen(path, "wb");
    if (out == nullptr) return false;
    const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    return fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    unsigned state = 12345;
    for (unsigned char& byte : pixels) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    const size_t length = strlen(argv[1]);
    if (length > 4 && strcmp(argv[1] + length - 4, ".png") == 0) {
        return WritePngWithMetadata(argv[1], width, height, pixels) ? 0 : 1;
    }
    return stbi_write_bmp(argv[1], width, height, 3, pixels.data()) ? 0 : 1;
}
