// The steps of one input's conversion where a test build of the host can
// make the process run out of memory, to show that the batch goes on
// without that input: "open" (walked, before the decoder), "hold" (before
// its rows are held), "filter" (before each of the module's passes),
// "encode" (the first row to the encoder), "metadata" (before the
// container's metadata is finished) and "check" (before the written file
// is checked).
// The shipped host's FaultPoint does nothing.
#ifndef QUARVELTON_HOST_SYSTEM_FAULT_POINT_H
#define QUARVELTON_HOST_SYSTEM_FAULT_POINT_H

#include <string>

// In the test build, throws std::bad_alloc when QUARVELTON_FAULT is
// "STEP:NAME", `step` is STEP and `file`'s last name is NAME.
void FaultPoint(const wchar_t* step, const std::wstring& file);

#endif
