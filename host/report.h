// What the conversion of one input has to say, kept until that input's turn:
// files are converted in parallel, and a run's lines still come out in the
// order of its inputs, the same whichever thread finished first.
#ifndef QUARVELTON_HOST_REPORT_H
#define QUARVELTON_HOST_REPORT_H

#include <string>
#include <vector>

class Report {
   public:
    // A failure or a warning, for stderr: "quarvelton-host: MESSAGE".
    void Note(const std::wstring& message);
    // A line for stdout ("wrote OUT (red)").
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
