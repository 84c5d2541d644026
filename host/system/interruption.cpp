#include "host/system/interruption.h"

#include <windows.h>

namespace {

volatile LONG StopAsked = 0;
HANDLE Cleaned = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    InterlockedExchange(&StopAsked, 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;  // the run stops at its next row
    // The console is closing (or the user logging off): the process ends as
    // soon as this returns, so it waits, a few seconds at most, for the
    // run to clean up.
    if (Cleaned != nullptr) WaitForSingleObject(Cleaned, 4000);
    return TRUE;
}

}  // namespace

void WatchForInterruption() {
    Cleaned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() { return InterlockedCompareExchange(&StopAsked, 0, 0) != 0; }

void CleanupDone() {
    if (Cleaned != nullptr) SetEvent(Cleaned);
}
