// A host whose GetRow raises the reported width from 100 to 10,000 pixels
// while handing over row 0, though its rows, and the module's buffer, stay
// 100 pixels long. The module must keep to its own buffer.
#ifndef QUARVELTON_WIDTH_GROWTH_H
#define QUARVELTON_WIDTH_GROWTH_H

#include <stdint.h>

#include <functional>

#include "extract/extract_mode.h"

// Sets up the fake host, calls `runFilter` (FilterProc with the fake host's
// cells, the settings file already holding `mode`) and checks with gtest
// that it succeeded, that every row's 100 pixels are exact and that the row
// routines got the last column as the width stood at each call.
void ExpectWidthGrowthKeptToTheBuffer(ExtractMode mode, const std::function<int32_t()>& runFilter);

#endif
