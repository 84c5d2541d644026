// A run's progress on a console: one line of stderr that is rewritten in
// place. Nothing is shown when stderr is a pipe or a file, so a log holds
// only whole lines. Called from the thread that runs the module only.
#ifndef QUARVELTON_HOST_PROGRESS_LINE_H
#define QUARVELTON_HOST_PROGRESS_LINE_H

#include <string>

// Whether progress is shown at all: stderr is a console and the run is not --quiet.
void EnableProgress(bool quiet);
bool ProgressShown();

// Replaces the line with `line`, cut to the console's width.
void ShowProgress(const std::wstring& line);
// Blanks the line, before other text is written.
void ClearProgress();

#endif
