// Writes a BMP of random pixels, large enough that a run over it takes a
// while: noise_image OUT.bmp WIDTH HEIGHT
#include <stdio.h>
#include <stdlib.h>

#include <vector>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    unsigned state = 12345;
    for (unsigned char& byte : pixels) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    return stbi_write_bmp(argv[1], width, height, 3, pixels.data()) ? 0 : 1;
}
