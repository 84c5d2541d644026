// The names Windows keeps for devices: a "file" of such a name is the
// device, in any folder and with any extension, so the plan never takes one
// for an input, an output or a folder.
#ifndef QUARVELTON_HOST_PLAN_DEVICE_NAMES_H
#define QUARVELTON_HOST_PLAN_DEVICE_NAMES_H

#include <string>

#include "host/system/report.h"

// Whether a file name is one Windows reserves for a device (CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM1-9, LPT1-9 and COM or LPT with a superscript
// digit), in any case, whatever its extension and with or without a colon.
bool IsReservedDeviceName(const std::wstring& path);

// The one line for a name that is a device's, as an input, an output or a folder.
Diagnostic DeviceNameDiagnostic(const std::wstring& path, bool folder);

#endif
