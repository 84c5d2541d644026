// What the host's tests share: running quarvelton-host.exe as a user runs
// it, with its output in files and a wait that fits the run; reading files
// back; and image files built byte by byte (for the kinds stb does not
// write) or through stb, a decoder of the tests' own, independent of the
// platform's that the host uses.
#ifndef QUARVELTON_TESTS_WINE_HOST_SUPPORT_H
#define QUARVELTON_TESTS_WINE_HOST_SUPPORT_H

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

// stb declares its deflate only beside its implementation (host_support.cpp).
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "extract/extract_pixels.h"
#include "resources/control_ids.h"
#include "tests/common/all_colours.h"
#include "tests/common/image_bytes.h"
#include "tests/common/worked_values.h"
#include "tests/wine/wine_test_support.h"

namespace host_test {

// The longest a run of a small input may take, in seconds.
constexpr int kHostSeconds = 120;

struct HostRun {
    DWORD exitCode = 0;
    std::string out, err;  // UTF-8, as the host writes to a file
};

inline std::wstring Wide(const std::string& utf8) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

inline std::string ReadWholeFile(const std::string& utf8Path) {
    HANDLE file = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// `text` with every `from` made `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

inline bool Exists(const std::string& utf8Path) { return GetFileAttributesW(Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's size, looked up without opening it (an open file could not be
// replaced); -1 when there is none.
int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Names in `directory` that start with `prefix`: leftovers such as OUT.partial-*.
inline std::vector<std::string> FilesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(directory + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        char name[MAX_PATH * 4];
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
        // The pattern also matches names the prefix only nearly starts ("out.png.*" finds "out.png").
        const std::string found8 = name;
        if (found8 != "." && found8 != ".." && found8.rfind(prefix, 0) == 0) names.push_back(found8);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

struct Started {
    HANDLE process = nullptr, out = nullptr, err = nullptr;
    std::string outPath, errPath;
};

class Host : public ::testing::Test {
   protected:
    // Starts the host with `arguments` (UTF-8), its output going to files of
    // the test's own; with `temporaryFolder`, that is its TMP and TEMP.
    Started Start(const std::string& arguments, const std::string& temporaryFolder = "") {
        static int runs = 0;
        ++runs;
        Started started;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        started.outPath = work_ + "stdout-" + std::to_string(runs) + ".txt";
        started.errPath = work_ + "stderr-" + std::to_string(runs) + ".txt";
        started.out = CreateFileA(started.outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        started.err = CreateFileA(started.errPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = started.out;
        startup.hStdError = started.err;
        PROCESS_INFORMATION process{};
        std::wstring commandLine =
            L"\"" + Wide(WindowsPathFromEnvironment(hostVariable_.c_str())) + L"\" " + Wide(arguments);
        std::wstring environment;
        if (!temporaryFolder.empty() || !environment_.empty()) {
            if (!temporaryFolder.empty()) {
                for (const char* name : {"TMP", "TEMP"}) environment += Wide(name) + L"=" + Wide(temporaryFolder) + L'\0';
            }
            for (const std::string& variable : environment_) environment += Wide(variable) + L'\0';
            wchar_t* inherited = GetEnvironmentStringsW();
            for (const wchar_t* at = inherited; *at != L'\0'; at += wcslen(at) + 1) {
                const bool replaced = !temporaryFolder.empty() && (_wcsnicmp(at, L"TMP=", 4) == 0 || _wcsnicmp(at, L"TEMP=", 5) == 0);
                if (!replaced) environment += std::wstring(at) + L'\0';
            }
            FreeEnvironmentStringsW(inherited);
            environment += L'\0';
        }
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                            environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start the host: error " << GetLastError();
            return started;
        }
        CloseHandle(process.hThread);
        started.process = process.hProcess;
        return started;
    }

    // Waits for the host at most `seconds`: a host that hangs fails the test that made it hang.
    HostRun Finish(Started started, int seconds = kHostSeconds) {
        HostRun run;
        if (started.process != nullptr) {
            if (WaitForSingleObject(started.process, static_cast<DWORD>(seconds) * 1000) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "the host did not finish in " << seconds << " s";
                TerminateProcess(started.process, 99);
                WaitForSingleObject(started.process, 10000);
            }
            GetExitCodeProcess(started.process, &run.exitCode);
            CloseHandle(started.process);
        }
        CloseHandle(started.out);
        CloseHandle(started.err);
        run.out = ReadWholeFile(started.outPath);
        run.err = ReadWholeFile(started.errPath);
        return run;
    }

    // Runs the host to its end; `whileRunning` is called with its process once it has started.
    HostRun RunHost(const std::string& arguments, const std::function<void(HANDLE)>& whileRunning = {},
                    const std::string& temporaryFolder = "", int seconds = kHostSeconds) {
        Started started = Start(arguments, temporaryFolder);
        if (whileRunning && started.process != nullptr) whileRunning(started.process);
        return Finish(started, seconds);
    }

    // A small image holding the worked pixels and a spread of other colours.
    std::vector<uint8_t> SampleRgb(int* width, int* height, int channels = 3) {
        *width = 7;
        *height = 5;
        std::vector<uint8_t> pixels;
        auto add = [&](uint8_t r, uint8_t g, uint8_t b) {
            pixels.insert(pixels.end(), {r, g, b});
            if (channels == 4) pixels.push_back(static_cast<uint8_t>(pixels.size() * 29));  // every alpha differs
        };
        for (const WorkedPixel& p : kWorkedPixels) add(p.in.r, p.in.g, p.in.b);
        for (uint32_t i = 0; pixels.size() < size_t{1} * channels * *width * *height; ++i) {
            const uint32_t colour = i * 0x9E3779B1u;
            add(uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24));
        }
        return pixels;
    }

    // The reference result for `mode` on red, green, blue (and alpha) bytes: alpha stays.
    static std::vector<uint8_t> Expected(std::vector<uint8_t> pixels, int mode, int channels = 3) {
        for (size_t i = 0; i < pixels.size(); i += channels) {
            uint8_t bgr[3] = {pixels[i + 2], pixels[i + 1], pixels[i]};
            ExtractPixelsScalar(static_cast<ExtractMode>(mode), bgr, 1);
            pixels[i] = bgr[2];
            pixels[i + 1] = bgr[1];
            pixels[i + 2] = bgr[0];
        }
        return pixels;
    }

    // Decoded by stb, independently of the host's codecs.
    static std::vector<uint8_t> Load(const std::string& path, int* width, int* height, int channels = 3) {
        const std::string bytes = ReadWholeFile(path);
        int inFile;
        uint8_t* pixels = stbi_load_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<int>(bytes.size()), width, height, &inFile, channels);
        if (!pixels) return {};
        std::vector<uint8_t> result(pixels, pixels + size_t{1} * channels * *width * *height);
        stbi_image_free(pixels);
        return result;
    }

    // Copies `from` to a name of any characters (UTF-8).
    static void CopyTo(const std::string& from, const std::string& to) {
        ASSERT_TRUE(CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) << to;
    }

    // The file as the host's own decoder reads it, written as PNG: run with a
    // mode outside 0..5, which leaves the image alone.
    std::vector<uint8_t> AsTheHostDecodesIt(const std::string& path, int* width, int* height) {
        const std::string keep = NewSettingsDirectory();
        WriteSettingsFile(keep, "12");
        const HostRun run = RunHost("run \"" + path + "\" " + work_ + "decoded.png --dir " + keep);
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        return Load(work_ + "decoded.png", width, height);
    }

    std::string work_ = NewSettingsDirectory();
    std::string settings_ = NewSettingsDirectory();
    // The environment variable naming the host program to run, and NAME=VALUE
    // lines added to its environment.
    std::string hostVariable_ = "QUARVELTON_HOST";
    std::vector<std::string> environment_;
};

inline const char* const kModeArguments[] = {"red", "green", "blue", "cyan", "magenta", "yellow", "5"};

inline const int kModeValues[] = {0, 1, 2, 3, 4, 5, 5};

// PNG files of any colour type and depth, with chunks before the image data,
// written here byte by byte (stb writes 8-bit RGB and RGBA only).
using image_bytes::Big;
using image_bytes::Little;
using image_bytes::PngChunk;

// `rows`: each row's bytes as the PNG holds them, without the filter byte.
inline std::string MakePng(int width, int height, int depth, int colourType, const std::vector<std::string>& rows,
                    const std::vector<std::pair<std::string, std::string>>& chunks = {}) {
    std::string raw;
    for (const std::string& row : rows) raw += '\0' + row;
    int compressedSize = 0;
    unsigned char* compressed = stbi_zlib_compress(reinterpret_cast<unsigned char*>(raw.data()),
                                                   static_cast<int>(raw.size()), &compressedSize, 8);
    std::string png = "\x89PNG\r\n\x1a\n";
    png += PngChunk("IHDR", Big(width, 4) + Big(height, 4) + static_cast<char>(depth) +
                                static_cast<char>(colourType) + std::string(3, '\0'));
    for (const auto& [type, data] : chunks) png += PngChunk(type, data);
    png += PngChunk("IDAT", std::string(reinterpret_cast<char*>(compressed), compressedSize));
    free(compressed);
    return png + PngChunk("IEND", "");
}

// A 32-bit BI_RGB BMP (blue, green, red, unused; bottom row first).
inline std::string MakeBmp32(int width, int height, const std::vector<uint8_t>& rgb) {
    std::string bmp = "BM" + Little(54 + 4 * width * height, 4) + Little(0, 4) + Little(54, 4) + Little(40, 4) +
                      Little(width, 4) + Little(height, 4) + Little(1, 2) + Little(32, 2) + Little(0, 4) +
                      Little(4 * width * height, 4) + Little(2835, 4) + Little(2835, 4) + Little(0, 4) + Little(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[3 * (y * width + x)];
            bmp += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), '\0'};
        }
    }
    return bmp;
}

// An RLE8 BMP of a four-colour palette (red, green, blue, white): each row a
// run per pixel and an end of line, bottom row first, then `rows` of them
// followed by an end of bitmap (fewer rows than `height` make a stream that
// ends early).
inline std::string MakeRle8Bmp(int width, int height, const std::vector<uint8_t>& indexes, int rows = -1) {
    if (rows < 0) rows = height;
    std::string stream;
    for (int y = height - 1; y >= height - rows; --y) {
        for (int x = 0; x < width; ++x) stream += std::string("\x01", 1) + static_cast<char>(indexes[y * width + x]);
        stream += std::string("\0\0", 2);
    }
    stream += std::string("\0\x01", 2);
    const std::string palette("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 16);  // blue, green, red, 0
    const uint32_t pixelsAt = 14 + 40 + 16;
    return "BM" + Little(pixelsAt + static_cast<uint32_t>(stream.size()), 4) + Little(0, 4) + Little(pixelsAt, 4) +
           Little(40, 4) + Little(width, 4) + Little(height, 4) + Little(1, 2) + Little(8, 2) + Little(1, 4) +
           Little(static_cast<uint32_t>(stream.size()), 4) + Little(2835, 4) + Little(2835, 4) + Little(4, 4) +
           Little(0, 4) + palette + stream;
}

// A GIF of a four-colour palette (red, green, blue, white), one frame or
// more, each at its place on the logical screen. The LZW data starts over
// (a clear code) every two pixels, so that every code keeps 3 bits.
struct GifFrame {
    int left, top, width, height;
    std::vector<uint8_t> pixels;  // palette indexes 0..3
};

inline std::string MakeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames, int transparent = -1) {
    std::string gif = "GIF89a" + Little(screenWidth, 2) + Little(screenHeight, 2) + std::string("\x81\x00\x00", 3) +
                      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    if (frames.size() > 1) gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const GifFrame& frame : frames) {
        if (transparent >= 0) gif += std::string("\x21\xF9\x04\x01\x00\x00", 6) + static_cast<char>(transparent) + '\0';
        gif += '\x2C' + Little(frame.left, 2) + Little(frame.top, 2) + Little(frame.width, 2) + Little(frame.height, 2) + '\0';
        std::vector<int> codes;
        for (size_t i = 0; i < frame.pixels.size(); i += 2) {
            codes.push_back(4);  // clear
            for (size_t k = i; k < i + 2 && k < frame.pixels.size(); ++k) codes.push_back(frame.pixels[k]);
        }
        codes.push_back(5);  // end
        std::string packed;
        uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<uint32_t>(code) << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8) packed += static_cast<char>(bits & 255);
        }
        if (count > 0) packed += static_cast<char>(bits & 255);
        gif += '\x02';  // minimum code size
        for (size_t i = 0; i < packed.size(); i += 255) {
            const std::string block = packed.substr(i, 255);
            gif += static_cast<char>(block.size()) + block;
        }
        gif += '\0';
    }
    return gif + ";";
}

// An uncompressed RGB TIFF of one or more pages, little-endian.
inline std::string MakeTiff(int width, int height, const std::vector<std::vector<uint8_t>>& pages) {
    std::string tiff = "II" + Little(42, 2) + Little(8, 4);
    for (size_t page = 0; page < pages.size(); ++page) {
        const uint32_t ifd = static_cast<uint32_t>(tiff.size()), entries = 10;
        const uint32_t bits = ifd + 2 + 12 * entries + 4, pixels = bits + 6;
        const auto entry = [&](int tag, int type, uint32_t count, uint32_t value) {
            return Little(tag, 2) + Little(type, 2) + Little(count, 4) + Little(value, 4);
        };
        tiff += Little(entries, 2) + entry(256, 4, 1, width) + entry(257, 4, 1, height) + entry(258, 3, 3, bits) +
                entry(259, 3, 1, 1) + entry(262, 3, 1, 2) + entry(273, 4, 1, pixels) + entry(277, 3, 1, 3) +
                entry(278, 4, 1, height) + entry(279, 4, 1, static_cast<uint32_t>(pages[page].size())) +
                entry(284, 3, 1, 1);
        const uint32_t next = page + 1 < pages.size() ? pixels + static_cast<uint32_t>(pages[page].size()) : 0;
        tiff += Little(next, 4) + Little(8, 2) + Little(8, 2) + Little(8, 2);
        tiff += std::string(pages[page].begin(), pages[page].end());
    }
    return tiff;
}

// A PNG's bytes with byte 20 of its IDAT data changed.
inline std::string CorruptedPng(std::string png) {
    const size_t idat = png.find("IDAT");
    png[idat + 4 + 20] = static_cast<char>(png[idat + 4 + 20] ^ 0x5A);
    return png;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// The PNG chunks of a file, in order: type and data.
inline std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t{static_cast<uint8_t>(png[at])} << 24) | (uint32_t{static_cast<uint8_t>(png[at + 1])} << 16) |
                                (uint32_t{static_cast<uint8_t>(png[at + 2])} << 8) | static_cast<uint8_t>(png[at + 3]);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

inline std::string ChunkData(const std::string& png, const std::string& type) {
    for (const auto& [name, data] : PngChunks(png)) {
        if (name == type) return data;
    }
    return "<none>";
}

// The ICC profile a PNG's iCCP chunk holds (name, NUL, method, deflated
// profile), inflated; "<no iCCP chunk>" or "<not inflatable>" otherwise.
inline std::string PngProfile(const std::string& png) {
    const std::string iccp = ChunkData(png, "iCCP");
    const size_t zero = iccp.find('\0');
    if (zero == std::string::npos) return "<no iCCP chunk>";
    int size = 0;
    char* inflated = stbi_zlib_decode_malloc(iccp.data() + zero + 2, static_cast<int>(iccp.size() - zero - 2), &size);
    if (inflated == nullptr) return "<not inflatable>";
    std::string profile(inflated, size);
    free(inflated);
    return profile;
}

// The JPEG segment with this marker whose data starts with `signature`.
inline std::string JpegSegmentData(const std::string& jpeg, int marker, const std::string& signature) {
    for (size_t at = 2; at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF;) {
        const int found = static_cast<uint8_t>(jpeg[at + 1]);
        if (found == 0xDA) break;
        const size_t length = (size_t{static_cast<uint8_t>(jpeg[at + 2])} << 8) | static_cast<uint8_t>(jpeg[at + 3]);
        const std::string data = jpeg.substr(at + 4, length - 2);
        if (found == marker && data.compare(0, signature.size(), signature) == 0) return data.substr(signature.size());
        at += 2 + length;
    }
    return "<none>";
}

// A number of a TIFF, in its byte order.
inline uint32_t TiffNumber(const std::string& tiff, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= uint32_t{static_cast<uint8_t>(tiff[at + (tiff[0] == 'I' ? i : bytes - 1 - i)])} << (8 * i);
    }
    return value;
}

// Where the entry of `tag` in a TIFF's first directory lies; 0 when it has none.
inline size_t TiffEntry(const std::string& tiff, int tag) {
    const uint32_t ifd = TiffNumber(tiff, 4, 4);
    for (uint32_t i = 0, count = TiffNumber(tiff, ifd, 2); i < count; ++i) {
        if (static_cast<int>(TiffNumber(tiff, ifd + 2 + 12 * i, 2)) == tag) return ifd + 2 + 12 * i;
    }
    return 0;
}

// A SHORT tag's value; -1 when the page has none.
inline int TiffShort(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    return entry == 0 ? -1 : static_cast<int>(TiffNumber(tiff, entry + 8, 2));
}

// A RATIONAL tag's value, as a whole number; -1 when the page has none.
inline int TiffRational(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    if (entry == 0) return -1;
    const uint32_t at = TiffNumber(tiff, entry + 8, 4), denominator = TiffNumber(tiff, at + 4, 4);
    return denominator == 0 ? -1 : static_cast<int>((TiffNumber(tiff, at, 4) + denominator / 2) / denominator);
}

// An UNDEFINED tag's bytes (a profile); "<none>" when the page has none.
inline std::string TiffUndefined(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    if (entry == 0) return "<none>";
    const uint32_t count = TiffNumber(tiff, entry + 4, 4);
    return count <= 4 ? tiff.substr(entry + 8, count) : tiff.substr(TiffNumber(tiff, entry + 8, 4), count);
}

// An ICC profile of `bytes` bytes describing `space` ("RGB ", "CMYK", "GRAY"): the header, then filler.
inline std::string IccProfile(const std::string& space, size_t bytes = 600) {
    std::string profile = Big(static_cast<uint32_t>(bytes), 4) + "test" + Big(0x04300000, 4) + "mntr" + space +
                          "XYZ " + std::string(12, '\0') + "acsp";
    profile.resize(128, '\0');
    for (size_t i = profile.size(); i < bytes; ++i) profile += static_cast<char>(i * 7);
    return profile;
}

// A BMP of the sample's pixels with an information header of `headerBytes`:
// OS/2's 12 bytes (24-bit rows), or 52 and 56 bytes with their colour masks
// (32-bit rows, BI_BITFIELDS); bottom row first, rows padded to four bytes.
inline std::string MakeBmpWithHeader(int width, int height, const std::vector<uint8_t>& rgb, uint32_t headerBytes) {
    const int bits = headerBytes == 12 ? 24 : 32;
    const uint32_t stride = (width * bits + 31) / 32 * 4, pixelsAt = 14 + headerBytes;
    std::string header = Little(headerBytes, 4);
    if (headerBytes == 12) {
        header += Little(width, 2) + Little(height, 2) + Little(1, 2) + Little(24, 2);
    } else {
        header += Little(width, 4) + Little(height, 4) + Little(1, 2) + Little(32, 2) +
                  Little(3, 4) + Little(stride * height, 4) + Little(2835, 4) + Little(2835, 4) +
                  Little(0, 4) + Little(0, 4) + Little(0xFF0000, 4) + Little(0xFF00, 4) +
                  Little(0xFF, 4);
        if (headerBytes == 56) header += Little(0, 4);  // no alpha
    }
    std::string bmp = "BM" + Little(pixelsAt + stride * height, 4) + Little(0, 4) + Little(pixelsAt, 4) + header;
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[3 * (y * width + x)];
            row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            if (bits == 32) row += '\0';
        }
        row.resize(stride, '\0');
        bmp += row;
    }
    return bmp;
}

// An RGB TIFF of one strip, little-endian, with `compression` (tag 259),
// the profile (tag 34675) and the orientation (tag 274) when given.
inline std::string MakeTaggedTiff(int width, int height, const std::string& strip, int compression, const std::string& profile,
                           int orientation) {
    struct Entry {
        int tag, type;
        uint32_t count;
        std::string value;  // four bytes, or the bytes that lie after the directory
    };
    std::vector<Entry> entries = {{256, 4, 1, Little(width, 4)},  {257, 4, 1, Little(height, 4)},
                                  {258, 3, 3, Little(8, 2) + Little(8, 2) + Little(8, 2)},
                                  {259, 3, 1, Little(compression, 4)}, {262, 3, 1, Little(compression == 7 ? 6 : 2, 4)},
                                  {273, 4, 1, ""}, {277, 3, 1, Little(3, 4)}, {278, 4, 1, Little(height, 4)},
                                  {279, 4, 1, Little(static_cast<uint32_t>(strip.size()), 4)}, {284, 3, 1, Little(1, 4)}};
    if (orientation != 0) entries.insert(entries.begin() + 6, {274, 3, 1, Little(orientation, 4)});
    if (!profile.empty()) entries.push_back({34675, 7, static_cast<uint32_t>(profile.size()), profile});
    const uint32_t directory = 8, after = directory + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    std::string values, list = Little(static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        std::string value = e.value;
        if (e.tag == 273) value = Little(after, 4);  // the strip lies first after the directory
        if (value.size() > 4) {
            const uint32_t at = after + static_cast<uint32_t>(strip.size() + values.size());
            values += value;
            value = Little(at, 4);
        }
        list += Little(e.tag, 2) + Little(e.type, 2) + Little(e.count, 4) + value;
    }
    return "II" + Little(42, 2) + Little(directory, 4) + list + Little(0, 4) + strip + values;
}

}  // namespace host_test

#endif
