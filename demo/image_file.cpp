/*
 * Loads images into packed RGB memory and saves them through stb, with the output format chosen by
 * the path's extension alone. Failures come back as false with one line of text in *error. Saving
 * checks the format, encodes to a temporary file and then renames it, so the target is replaced
 * only once the encoder has reported success.
 */
#include "demo/image_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cctype>

#ifdef _WIN32
#include <windows.h>
#endif

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// A dot before the last separator belongs to a directory: out.v2/image has no extension, while
// out.v2/image.PNG gives .png.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return extension;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // Windows' own rename fails when the target exists; this flag makes the move replace it, as
    // POSIX rename does.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

ImageFormat OutputFormatOf(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".png") return ImageFormat::Png;
    if (extension == ".bmp") return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

bool CheckOutputFormat(const std::string& path, std::string* error) {
    if (OutputFormatOf(path) != ImageFormat::Unknown) return true;
    *error = "unknown output format for " + path + " (use .png or .bmp)";
    return false;
}

bool ReadImage(const std::string& path, RgbImage* image, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    int width, height, channels;
    // The final 3 makes stb convert to three channels, so grey is expanded and alpha dropped.
    uint8_t* pixels = stbi_load_from_file(file, &width, &height, &channels, 3);
    fclose(file);
    if (pixels == nullptr) {
        *error = "cannot read " + path + " as a PNG, BMP or JPEG image (" + stbi_failure_reason() + ")";
        return false;
    }
    image->width = width;
    image->height = height;
    image->rgb.assign(pixels, pixels + size_t{3} * width * height);
    stbi_image_free(pixels);
    return true;
}

bool WriteImage(const std::string& path, const RgbImage& image, std::string* error) {
    if (!CheckOutputFormat(path, error)) return false;
    // The suffix hides the real extension, so the format is taken from path below. Staying in the
    // same directory keeps the rename within one file system.
    const std::string temporary = path + ".partial";
    int written = 0;
    switch (OutputFormatOf(path)) {
        case ImageFormat::Png:
            written = stbi_write_png(temporary.c_str(), image.width, image.height, 3, image.rgb.data(),
                                     image.width * 3);
            break;
        case ImageFormat::Bmp:
            written = stbi_write_bmp(temporary.c_str(), image.width, image.height, 3, image.rgb.data());
            break;
        case ImageFormat::Unknown:
            break;
    }
    // The rename is tried only after a successful encode; if either fails, an existing file at
    // path keeps its content.
    if (!written || !ReplaceFile(temporary, path)) {
        remove(temporary.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
