// What the host has to say, in one form: a diagnostic names the file as the
// user typed it, how serious it is, what happened and its detail, and goes
// to stderr as "quarvelton-host: FILE: WHAT: DETAIL"; a line for stdout ("wrote OUT (red)")
// goes as it is. A Report keeps one input's lines until that input's turn:
// files are converted in parallel, and a run's lines still come out in the
// order of its inputs, the same whichever thread finished first. With
// --quiet only failures are said.
#ifndef QUARVELTON_HOST_SYSTEM_REPORT_H
#define QUARVELTON_HOST_SYSTEM_REPORT_H

#include <string>
#include <vector>

enum class Severity {
    Failure,  // a file or the run could not be done
    Warning,  // done, with something lost or changed that the user should know
    Notice,   // done as asked; said for the user's information (a file skipped)
};

// The file a diagnostic is about, as the user typed it (empty for none),
// what went wrong or was left out, how serious it is, and the detail where
// one is known: the system's own reason, in English with its code.
struct Diagnostic {
    std::wstring file;
    std::wstring what;
    Severity severity = Severity::Failure;
    std::wstring detail{};
};

// "quarvelton-host: FILE: WHAT: DETAIL\n", the one form of every such line.
std::wstring DiagnosticLine(const Diagnostic& diagnostic);

// Prints one diagnostic now, unless `quiet` and it is no failure.
void PrintDiagnostic(const Diagnostic& diagnostic, bool quiet = false);

class Report {
   public:
    void Note(const Diagnostic& diagnostic);
    void Out(const std::wstring& line);
    // Prints what was kept, in the order it was said, and forgets it; with
    // `quiet`, only the failures.
    void Emit(bool quiet);

   private:
    struct Line {
        bool out;
        Severity severity;
        std::wstring text;
    };
    std::vector<Line> lines_;
};

#endif
