/*
 * Formats diagnostics into lines, printed at once or kept in a Report until Emit, with the
 * progress line blanked first so that the two do not mix.
 */
#include "host/system/report.h"

#include "host/system/progress_line.h"
#include "host/system/text.h"
#include "resources/version.h"

std::wstring DiagnosticLine(const Diagnostic& diagnostic) {
    return L"" QUARVELTON_HOST_NAME L": " + (diagnostic.file.empty() ? L"" : diagnostic.file + L": ") + diagnostic.what +
           (diagnostic.detail.empty() ? L"" : L": " + diagnostic.detail) + L"\n";
}

void PrintDiagnostic(const Diagnostic& diagnostic, bool quiet) {
    if (quiet && diagnostic.severity != Severity::Failure) return;
    ClearProgress();
    PrintError(DiagnosticLine(diagnostic));
}

void Report::Note(const Diagnostic& diagnostic) {
    lines_.push_back({false, diagnostic.severity, DiagnosticLine(diagnostic)});
}

// Kept as a notice, so a quiet Emit drops it.
void Report::Out(const std::wstring& line) { lines_.push_back({true, Severity::Notice, line + L"\n"}); }

void Report::Emit(bool quiet) {
    bool cleared = false;
    for (const Line& line : lines_) {
        if (quiet && line.severity != Severity::Failure) continue;
        // Cleared once, and only when something will be printed; a quiet report without failures
        // leaves the progress line alone.
        if (!cleared) ClearProgress();
        cleared = true;
        line.out ? PrintOut(line.text) : PrintError(line.text);
    }
    // Also forgets the lines `quiet` skipped, so a later Emit cannot bring them back.
    lines_.clear();
}
