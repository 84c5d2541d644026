/*
 * Defines the state the module's entries share between calls.
 */
#include "plugin/module_globals.h"

void* ModuleInstance = nullptr;
ExtractMode CurrentMode = Red;
