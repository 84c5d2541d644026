// The one-line settings file in the host's directory that keeps the mode
// between runs: the mode as a decimal integer and a line end, in text mode.
// The module, the host and the benchmarks all read and write it through this.
#ifndef QUARVELTON_SETTINGS_FILE_H
#define QUARVELTON_SETTINGS_FILE_H

#include <stdint.h>

#include "extract/extract_mode.h"

inline constexpr char kSettingsFileName[] = "quarvelton.dat";

// The path buffer: a directory of up to 241 bytes, the 14-byte name and a NUL.
inline constexpr int kSettingsPathBytes = 256;

// The mode the file in `directory` (which ends in a separator) holds. A file
// that cannot be opened, or whose path does not fit, gives Red; a file with no
// integer at its start gives `current`, the mode in force. Values beyond the
// 32-bit range saturate (and so mean no mode).
ExtractMode LoadSettings(const char* directory, ExtractMode current);

// Writes `mode` and a line end. 1 on success; 0 when the file cannot be
// opened or the write or close fails.
int32_t SaveSettings(const char* directory, ExtractMode mode);

#endif
