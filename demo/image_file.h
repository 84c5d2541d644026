// Reading and writing the demo tools' images (stb, natively): 3 bytes a pixel, red, green, blue.
#ifndef QUARVELTON_DEMO_IMAGE_FILE_H
#define QUARVELTON_DEMO_IMAGE_FILE_H

#include <stdint.h>

#include <string>
#include <vector>

struct RgbImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows of 3 * width bytes, top row first
};

enum class ImageFormat { Png, Bmp, Unknown };

// The output format named by the file's extension (.png or .bmp, any case).
ImageFormat OutputFormatOf(const std::string& path);

// False, with one line in *error, when `path` names no output format.
bool CheckOutputFormat(const std::string& path, std::string* error);

// Reads a PNG, BMP or JPEG file. On failure, false and one line in *error.
bool ReadImage(const std::string& path, RgbImage* image, std::string* error);

// Writes to a temporary name beside `path`, then renames it over `path`, so
// a failure leaves no partial file. On failure, false and one line in *error.
bool WriteImage(const std::string& path, const RgbImage& image, std::string* error);

#endif
