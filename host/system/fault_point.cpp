/*
 * The variant without faults: a call returns at once, whatever its arguments.
 */
#include "host/system/fault_point.h"

void FaultPoint(const wchar_t*, const std::wstring&) {}
