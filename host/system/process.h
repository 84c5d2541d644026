// The process as the host's commands see it: the arguments it was started
// with, the folder of its program, the processors it may use, and a thread
// made ready for the platform's components.
#ifndef QUARVELTON_HOST_SYSTEM_PROCESS_H
#define QUARVELTON_HOST_SYSTEM_PROCESS_H

#include <string>
#include <vector>

// The arguments as the user typed them, without the program's own name.
std::vector<std::wstring> ProcessArguments();

// The folder the program is in, with its separator.
std::wstring ProgramFolder();

// How many logical processors the process may run on; at least 1.
int LogicalProcessors();

// Readies the calling thread for the platform's components: with
// `workers`, for objects handed between threads (a run's decoders and
// encoders), else for a window's (the options dialog).
void PrepareThread(bool workers);

#endif
