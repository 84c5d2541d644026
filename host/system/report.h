// What the host has to say, in one form: a failure or a warning names the
// file as the user typed it and the reason, and goes to stderr as
// "quarvelton-host: FILE: REASON"; a line for stdout ("wrote OUT (red)")
// goes as it is. A Report keeps one input's lines until that input's turn:
// files are converted in parallel, and a run's lines still come out in the
// order of its inputs, the same whichever thread finished first.
#ifndef QUARVELTON_HOST_SYSTEM_REPORT_H
#define QUARVELTON_HOST_SYSTEM_REPORT_H

#include <string>
#include <vector>

// The file a failure or a warning is about, as the user typed it (empty
// for none), and what went wrong or was left out.
struct Failure {
    std::wstring file;
    std::wstring reason;
};

// "quarvelton-host: FILE: REASON\n", the one form of every such line.
std::wstring FailureLine(const Failure& failure);

// Prints one failure or warning now.
void PrintFailure(const Failure& failure);

class Report {
   public:
    void Note(const Failure& failure);
    void Out(const std::wstring& line);
    // Prints what was kept, in the order it was said, and forgets it.
    void Emit();

   private:
    struct Line {
        bool out;
        std::wstring text;
    };
    std::vector<Line> lines_;
};

#endif
