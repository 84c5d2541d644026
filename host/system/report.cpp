#include "host/system/report.h"

#include "host/system/progress_line.h"
#include "host/system/text.h"

std::wstring FailureLine(const Failure& failure) {
    return L"quarvelton-host: " + (failure.file.empty() ? L"" : failure.file + L": ") + failure.reason + L"\n";
}

void PrintFailure(const Failure& failure) {
    ClearProgress();
    PrintError(FailureLine(failure));
}

void Report::Note(const Failure& failure) { lines_.push_back({false, FailureLine(failure)}); }

void Report::Out(const std::wstring& line) { lines_.push_back({true, line + L"\n"}); }

void Report::Emit() {
    if (lines_.empty()) return;
    ClearProgress();
    for (const Line& line : lines_) line.out ? PrintOut(line.text) : PrintError(line.text);
    lines_.clear();
}
