#include "host/system/progress_line.h"

#include <windows.h>

#include "host/system/text.h"

namespace {

bool Enabled = false;
std::wstring Shown;  // the line now on screen

// `text` cut to one line of the console, in the middle (the file's name),
// keeping the count at its start and the phase at its end: a line that
// wrapped could no longer be rewritten in place.
std::wstring FitToConsole(const std::wstring& text) {
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console)) return text;
    const size_t columns = static_cast<size_t>(console.srWindow.Right - console.srWindow.Left + 1);
    if (columns < 8 || text.size() < columns) return text;
    const size_t head = columns / 3, tail = columns - 1 - head - 3;
    return text.substr(0, head) + L"..." + text.substr(text.size() - tail);
}

}  // namespace

void EnableProgress(bool quiet) { Enabled = !quiet && ErrorIsConsole(); }

bool ProgressShown() { return Enabled; }

void ShowProgress(const std::wstring& line) {
    if (!Enabled) return;
    const std::wstring text = FitToConsole(line);
    if (text == Shown) return;
    const size_t blanks = Shown.size() > text.size() ? Shown.size() - text.size() : 0;
    PrintError(L"\r" + text + std::wstring(blanks, L' '));
    Shown = text;
}

void ClearProgress() {
    if (Shown.empty()) return;
    PrintError(L"\r" + std::wstring(Shown.size(), L' ') + L"\r");
    Shown.clear();
}
