#include "host/plan/device_names.h"

#include <algorithm>

#include "host/system/path_names.h"

namespace {

// The name in capitals; device names are ASCII, so no locale is asked.
std::wstring AsciiCapitals(std::wstring text) {
    for (wchar_t& ch : text) {
        if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
    }
    return text;
}

}  // namespace

bool IsReservedDeviceName(const std::wstring& path) {
    std::wstring stem = AsciiCapitals(FileNameOf(path));
    stem = stem.substr(0, std::min(stem.find(L'.'), stem.find(L':')));
    while (!stem.empty() && (stem.back() == L' ')) stem.pop_back();
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$") {
        return true;
    }
    // COM1-9 and LPT1-9, and with the superscript digits of Latin-1, which Windows counts too.
    const wchar_t digit = stem.size() == 4 ? stem[3] : 0;
    return (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           ((digit >= L'1' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3);
}

Diagnostic DeviceNameDiagnostic(const std::wstring& path, bool folder) {
    return {path, folder ? L"a reserved device name in Windows, not a folder"
                         : L"a reserved device name in Windows, not a file"};
}
