/*
 * Writes a text to standard output or standard error, as wide characters when GetConsoleMode
 * accepts the handle and as unchanged bytes otherwise, so redirected output is never converted.
 */
#include "host/console.h"

#include <windows.h>

namespace {

void Write(DWORD which, const std::string& text, UINT codePage) {
    HANDLE stream = GetStdHandle(which);
    DWORD mode;
    if (GetConsoleMode(stream, &mode)) {
        // This first call only measures. The size is passed in place of a terminator, so `length`
        // counts no closing null; an empty text gives 0.
        const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(length, L'\0');
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
        DWORD written;
        WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        // A file or a pipe gets the bytes as they are, in the system's code page.
        DWORD written;
        WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

}  // namespace

void PrintOut(const std::string& text, unsigned codePage) { Write(STD_OUTPUT_HANDLE, text, codePage); }
void PrintError(const std::string& text) { Write(STD_ERROR_HANDLE, text, CP_ACP); }

bool ErrorIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
