/*
 * Converts text between narrow and wide strings, writes it to the standard streams, and puts
 * Windows error codes into English words. The conversions call the Windows routine twice, first to
 * measure and then to fill a string of that length. Text for the user goes through one writer that
 * picks the form by what the stream is connected to. Error messages share one lookup of the
 * system's text, and its two callers add the number and choose what to say when the lookup comes
 * back empty.
 */
#include "host/system/text.h"

#include <windows.h>

#include <stdio.h>

#include <vector>

namespace {

// GetConsoleMode fails on anything but a console, so its result alone makes the choice and the
// mode is not used. WriteConsoleW in turn fails on a redirected stream, which is why a pipe or
// file gets bytes through WriteFile.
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

// Strips any mix of these characters from the end, so a number in brackets can follow directly:
// "Access is denied.\r\n" loses the line feed, the carriage return and the full stop in turn. A
// message made only of them becomes empty, which callers read as no text.
std::wstring Trimmed(std::wstring message) {
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' ' || message.back() == L'\x3002' /* 。 */)) {
        message.pop_back();
    }
    return message;
}

}  // namespace

// The lenient conversion: with no flags, bytes invalid in the code page do not make it fail. The
// size is passed explicitly, so embedded nulls are kept and no terminator is counted. Empty input
// measures as 0 and gives an empty string.
std::wstring Widen(const std::string& text, unsigned codePage) {
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

namespace {

bool WidenStrictly(UINT codePage, const std::string& text, std::wstring* wide) {
    wide->clear();
    // The conversion returns 0 for zero-length input just as it does for an error, so empty text
    // has to succeed here, before the length is tested.
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    // MB_ERR_INVALID_CHARS makes the measuring call fail on the first invalid sequence. *wide was
    // cleared above, so it stays empty on failure.
    if (length <= 0) return false;
    wide->resize(length);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(), length);
    return true;
}

}  // namespace

bool WidenUtf8Strictly(const std::string& text, std::wstring* wide) { return WidenStrictly(CP_UTF8, text, wide); }

bool WidenAnsiStrictly(const std::string& text, std::wstring* wide) { return WidenStrictly(CP_ACP, text, wide); }

std::string Utf8(const std::wstring& text) {
    // The byte count must be measured, as it differs from the character count: U+3042 is one wide
    // character but three bytes in UTF-8.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void PrintOut(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }

// Goes past Write on purpose: the bytes are not converted, even when the stream is a console.
void PrintOutRaw(const std::string& bytes) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool ErrorIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// The system's own text for `code` in English, as every other word of the
// host's lines is, whatever the user's language: a Japanese message inside
// an English line reads as neither. Empty when the system has no English
// text for it (a Windows without its English messages).
std::wstring EnglishSystemText(DWORD code, DWORD flags, va_list* arguments) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument, hence the cast of a pointer to a pointer. The size argument is
    // then only a minimum.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | flags, nullptr,
                                        code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<wchar_t*>(&text), 0, arguments);
    if (length == 0 || text == nullptr) return L"";
    // Copied before LocalFree releases the system's buffer, which belongs to this function.
    std::wstring message(text, length);
    LocalFree(text);
    return Trimmed(message);
}

}  // namespace

std::wstring SystemMessage(uint32_t code, std::initializer_list<std::wstring> inserts) {
    // Messages may name up to a few inserts; the ones not given read as "?".
    std::vector<DWORD_PTR> arguments;
    // Only addresses are stored, so the strings in `inserts` must outlive the lookup below; they
    // do, as the caller's list lives until this call ends.
    for (const std::wstring& insert : inserts) arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    while (arguments.size() < 9) arguments.push_back(reinterpret_cast<DWORD_PTR>(L"?"));
    // FORMAT_MESSAGE_ARGUMENT_ARRAY has the pointer read as an array of DWORD_PTR values instead
    // of a real va_list, which is what makes the cast valid.
    const std::wstring text =
        EnglishSystemText(code, FORMAT_MESSAGE_ARGUMENT_ARRAY, reinterpret_cast<va_list*>(arguments.data()));
    const std::wstring number = L"error " + std::to_wstring(code);
    return text.empty() ? L"system " + number : text + L" (" + number + L")";
}

namespace {

// The codecs' own failures, which the system's message table may not name.
const wchar_t* CodecFailure(HRESULT result) {
    // A failed HRESULT is negative as a signed value; the cast lets it match the unsigned case
    // labels.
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

std::wstring ResultMessage(long result) {
    wchar_t number[16];
    // "0x" and eight digits with the terminator take 11 of the 16 characters.
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(result));
    // The codec table is asked first, so its wording wins even where the system has its own text.
    if (const wchar_t* known = CodecFailure(result)) return std::wstring(known) + L" (" + number + L")";
    // No arguments are passed, so inserts must be ignored: a "%1" then stays in the text instead
    // of being looked up through the null pointer.
    const std::wstring text = EnglishSystemText(static_cast<DWORD>(result), FORMAT_MESSAGE_IGNORE_INSERTS, nullptr);
    return text.empty() ? std::wstring(L"error ") + number : text + L" (" + number + L")";
}
