// The module's two globals. Plain, unguarded: the host calls one entry at a time.
#ifndef QUARVELTON_MODULE_GLOBALS_H
#define QUARVELTON_MODULE_GLOBALS_H

#include "extract/extract_mode.h"

// The module's instance handle (an HINSTANCE), recorded by DllMain and used to
// find the dialog template. Kept as void* so this header stays portable.
extern void* ModuleInstance;

// The mode in force: 0 at load, then set by LoadSettings and by the dialog.
extern ExtractMode CurrentMode;

#endif
