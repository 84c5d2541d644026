// The test build's failure points (quarvelton-host-faults.exe).
#include <windows.h>

#include <new>

#include "host/system/fault_point.h"
#include "host/system/paths.h"

void FaultPoint(const wchar_t* step, const std::wstring& file) {
    wchar_t asked[1024];
    const DWORD length = GetEnvironmentVariableW(L"QUARVELTON_FAULT", asked, 1024);
    // Zero means the variable is unset or empty, and 1024 or more that its value did not fit in
    // the buffer; neither raises a fault.
    if (length == 0 || length >= 1024) return;
    const std::wstring fault(asked, length);
    if (fault == std::wstring(step) + L":" + FileNameOf(file)) throw std::bad_alloc();
}
