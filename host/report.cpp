/*
 * Keeps lines for stdout and stderr in one list, so that Emit can replay them in the order given,
 * after clearing the progress line they would otherwise run into.
 */
#include "host/report.h"

#include "host/progress_line.h"
#include "host/text.h"

void Report::Note(const std::wstring& message) { lines_.push_back({false, L"quarvelton-host: " + message + L"\n"}); }

void Report::Out(const std::wstring& line) { lines_.push_back({true, line + L"\n"}); }

void Report::Emit() {
    if (lines_.empty()) return;
    ClearProgress();
    for (const Line& line : lines_) line.out ? PrintOut(line.text) : PrintError(line.text);
    lines_.clear();
}
