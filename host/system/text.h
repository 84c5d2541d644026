// Text for the user: file names and messages are wide strings inside the
// host. A console gets them as Unicode, a pipe or a file as UTF-8.
#ifndef QUARVELTON_HOST_TEXT_H
#define QUARVELTON_HOST_TEXT_H

#include <stdint.h>

#include <initializer_list>
#include <string>

// The code page a Windows program's narrow text is in unless it says otherwise.
constexpr unsigned kSystemCodePage = 0;

std::wstring Widen(const std::string& text, unsigned codePage);
// UTF-8 `text` as wide text; false when it is not valid UTF-8.
bool WidenUtf8Strictly(const std::string& text, std::wstring* wide);

// The same for text in the system's ANSI code page (932 on a Japanese
// Windows), as `dir /b > list.txt` writes it.
bool WidenAnsiStrictly(const std::string& text, std::wstring* wide);
std::string Utf8(const std::wstring& text);

void PrintOut(const std::wstring& text);
void PrintError(const std::wstring& text);
// Bytes as they are, for scripts that want the module's own text.
void PrintOutRaw(const std::string& bytes);
bool ErrorIsConsole();

// The system's message for `code` in English, its inserts filled with
// `inserts` (%1, %2, ...), without the final full stop and line end, and
// with the code: "Access denied (error 5)"; "system error 5" when the
// system has no English text for it.
std::wstring SystemMessage(uint32_t code, std::initializer_list<std::wstring> inserts = {});

// The message of a failed COM call: the system's own, or its number.
std::wstring ResultMessage(long result);

#endif
