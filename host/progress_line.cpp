/*
 * Keeps one line of stderr up to date by returning to its start and writing over it. Shown holds
 * the text last written, so a repeat prints nothing and clearing knows how much to blank.
 */
#include "host/progress_line.h"

#include "host/text.h"

namespace {

bool Enabled = false;
std::wstring Shown;  // the line now on screen

}  // namespace

void EnableProgress(bool quiet) { Enabled = !quiet && ErrorIsConsole(); }

bool ProgressShown() { return Enabled; }

void ShowProgress(const std::wstring& text) {
    if (!Enabled || text == Shown) return;
    // Spaces cover the tail of a longer old line: 12 characters followed by 9 need 3.
    const size_t blanks = Shown.size() > text.size() ? Shown.size() - text.size() : 0;
    PrintError(L"\r" + text + std::wstring(blanks, L' '));
    Shown = text;
}

void ClearProgress() {
    if (Shown.empty()) return;
    PrintError(L"\r" + std::wstring(Shown.size(), L' ') + L"\r");
    Shown.clear();
}
