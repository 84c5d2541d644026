// libFuzzer target for the settings loader: arbitrary file contents and
// arbitrary directory strings, over-long ones included.
//
// Input: byte 0 even -> the rest is the settings file's content, loaded from
// a directory of the fuzzer's own; the loaded mode must be what the content's
// leading integer says. Byte 0 odd -> bytes 1-2 give a length (up to 1023),
// that many bytes are the directory string, the rest the file's content; the
// load must not crash and a directory too long for the path gives mode 0.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "settings/settings_file.h"

namespace {

const std::string& OwnDirectory() {
    static const std::string directory = [] {
        char pattern[] = "/tmp/quarvelton-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        return std::string(pattern) + "/";
    }();
    return directory;
}

void WriteContent(const uint8_t* data, size_t size) {
    FILE* file = fopen((OwnDirectory() + kSettingsFileName).c_str(), "wb");
    if (file == nullptr) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

// What the content should load as, found independently with strtoll: the
// leading integer, saturated at the 32-bit limits; `previous` when there is none.
int32_t ExpectedMode(const uint8_t* data, size_t size, int32_t previous) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // strtoll stops at a NUL, as the loader does
    const char* start = text.c_str();
    // strtoll takes the same white space, sign and digits, but also a sign
    // followed by nothing it can read; both mean "no integer" here.
    const char* digits = start;
    while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
    if (*digits == '+' || *digits == '-') ++digits;
    if (*digits < '0' || *digits > '9') return previous;
    errno = 0;
    const long long value = strtoll(start, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto previous = static_cast<ExtractMode>(0x5EED);
    if ((data[0] & 1) == 0) {
        WriteContent(data + 1, size - 1);
        if (LoadSettings(OwnDirectory().c_str(), previous) != ExpectedMode(data + 1, size - 1, previous)) abort();
        return 0;
    }
    if (size < 3) return 0;
    const size_t length = (data[1] | (size_t{data[2]} << 8)) % 1024;
    if (size < 3 + length) return 0;
    // The directory as a C string: it ends at its first NUL, if any.
    const std::string directory(reinterpret_cast<const char*>(data + 3), length);
    WriteContent(data + 3 + length, size - 3 - length);
    const ExtractMode loaded = LoadSettings(directory.c_str(), previous);
    if (strlen(directory.c_str()) > kSettingsPathBytes - sizeof kSettingsFileName && loaded != Red) abort();
    return 0;
}
