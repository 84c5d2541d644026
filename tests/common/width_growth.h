// Hosts whose GetRow raises the reported width while handing over row 0,
// the buffer having been sized for 100 pixels (400 bytes, 133 whole pixels):
// one grows it to 133, and its rows really are that long; one to 10,000
// while its rows stay 100 pixels long. The module converts what its buffer
// holds, as the host's own loop over its width would, and nothing beyond.
#ifndef QUARVELTON_WIDTH_GROWTH_H
#define QUARVELTON_WIDTH_GROWTH_H

#include <stdint.h>

#include <functional>

#include "extract/extract_mode.h"

// For each growth: sets up the fake host, calls `runFilter` (FilterProc with
// the fake host's cells, the settings file already holding `mode`) and
// checks with gtest that it succeeded, that every row's stored pixels are
// exact and that the row routines got the last column as the width stood
// at each call.
void ExpectWidthGrowthWithinTheBuffer(ExtractMode mode, const std::function<int32_t()>& runFilter);

#endif
