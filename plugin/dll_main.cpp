// The module entry: records the instance handle, on every call, and nothing else.
#include <windows.h>

#include "plugin/module_globals.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    ModuleInstance = instance;
    return TRUE;
}
