#include "host/system/text.h"

#include <stdio.h>

#include <vector>

namespace {

void Write(DWORD which, const std::wstring& text) {
    HANDLE stream = GetStdHandle(which);
    DWORD mode, written;
    if (GetConsoleMode(stream, &mode)) {
        WriteConsoleW(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        const std::string bytes = Utf8(text);
        WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

std::wstring Trimmed(std::wstring message) {
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' ' || message.back() == L'\x3002' /* 。 */)) {
        message.pop_back();
    }
    return message;
}

}  // namespace

std::wstring Widen(const std::string& text, UINT codePage) {
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

namespace {

bool WidenStrictly(UINT codePage, const std::string& text, std::wstring* wide) {
    wide->clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide->resize(length);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(), length);
    return true;
}

}  // namespace

bool WidenUtf8Strictly(const std::string& text, std::wstring* wide) { return WidenStrictly(CP_UTF8, text, wide); }

bool WidenAnsiStrictly(const std::string& text, std::wstring* wide) { return WidenStrictly(CP_ACP, text, wide); }

std::wstring ReplacedAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string Utf8(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void PrintOut(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }

void PrintOutRaw(const std::string& bytes) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool ErrorIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::wstring SystemMessage(DWORD code, std::initializer_list<std::wstring> inserts) {
    // Messages may name up to a few inserts; the ones not given read as "?".
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& insert : inserts) arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    while (arguments.size() < 9) arguments.push_back(reinterpret_cast<DWORD_PTR>(L"?"));
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, reinterpret_cast<va_list*>(arguments.data()));
    if (length == 0 || text == nullptr) return L"error " + std::to_wstring(code);
    std::wstring message(text, length);
    LocalFree(text);
    return Trimmed(message);
}

namespace {

// The codecs' own failures, which the system's message table may not name.
const wchar_t* CodecFailure(HRESULT result) {
    switch (static_cast<unsigned long>(result)) {
        case 0x88982F04: return L"the image data is damaged or incomplete";            // WINCODEC_ERR_BADIMAGE
        case 0x88982F05: return L"the image header is damaged";                        // WINCODEC_ERR_BADHEADER
        case 0x88982F07: return L"the image format is unknown";                        // WINCODEC_ERR_UNKNOWNIMAGEFORMAT
        case 0x88982F50: return L"no codec reads this kind of file";                   // WINCODEC_ERR_COMPONENTNOTFOUND
        case 0x88982F60: return L"the image data is damaged or incomplete";            // WINCODEC_ERR_BADSTREAMDATA
        case 0x88982F61: return L"the file ended before the image did";                // WINCODEC_ERR_STREAMREAD
        case 0x88982F80: return L"the codec does not handle this pixel layout";        // WINCODEC_ERR_PALETTEUNAVAILABLE
        case 0x88982F81: return L"the codec does not handle this pixel format";        // WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT
        case 0x88982F8B: return L"the image is too large for the codec";               // WINCODEC_ERR_IMAGESIZEOUTOFRANGE
        case 0x8007000E: return L"not enough memory";                                  // E_OUTOFMEMORY
        default: return nullptr;
    }
}

}  // namespace

std::wstring ResultMessage(HRESULT result) {
    wchar_t number[16];
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(result));
    if (const wchar_t* known = CodecFailure(result)) return std::wstring(known) + L" (" + number + L")";
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return std::wstring(L"error ") + number;
    std::wstring message(text, length);
    LocalFree(text);
    return Trimmed(message) + L" (" + number + L")";
}
