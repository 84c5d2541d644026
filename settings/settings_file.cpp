#include "settings/settings_file.h"

#include <stdio.h>
#include <string.h>

namespace {

// Directory followed directly by the file name. False when it does not fit.
bool ComposePath(const char* directory, char (&path)[kSettingsPathBytes]) {
    const size_t directoryLength = strlen(directory);
    if (directoryLength > kSettingsPathBytes - sizeof kSettingsFileName) return false;
    memcpy(path, directory, directoryLength);
    memcpy(path + directoryLength, kSettingsFileName, sizeof kSettingsFileName);
    return true;
}

bool IsSpace(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }

// Reads an integer the way "%d" does, from any source of characters, but
// saturates at the 32-bit limits instead of leaving overflow undefined.
template <typename NextChar>
bool ReadInteger(NextChar next, int32_t* value) {
    int ch = next();
    while (IsSpace(ch)) ch = next();
    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = next();
    }
    if (!IsDigit(ch)) return false;
    // Magnitude in 64 bits, capped just past the largest the result can hold.
    const int64_t cap = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; IsDigit(ch); ch = next()) {
        magnitude = magnitude * 10 + (ch - '0');
        if (magnitude > cap) magnitude = cap;
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) result = INT32_MAX;
    *value = static_cast<int32_t>(result);
    return true;
}

}  // namespace

ExtractMode LoadSettings(const char* directory, ExtractMode current) {
    char path[kSettingsPathBytes];
    FILE* file = ComposePath(directory, path) ? fopen(path, "rt") : nullptr;
    if (file == nullptr) return Red;
    int32_t value;
    const ExtractMode loaded = ReadInteger([file] { return fgetc(file); }, &value) ? static_cast<ExtractMode>(value) : current;
    fclose(file);
    return loaded;
}

int32_t SaveSettings(const char* directory, ExtractMode mode) {
    char path[kSettingsPathBytes];
    FILE* file = ComposePath(directory, path) ? fopen(path, "wt") : nullptr;
    if (file == nullptr) return 0;
    const bool written = fprintf(file, "%d\n", static_cast<int>(mode)) > 0;
    const bool closed = fclose(file) == 0;
    return written && closed ? 1 : 0;
}
