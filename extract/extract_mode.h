#ifndef QUARVELTON_EXTRACT_MODE_H
#define QUARVELTON_EXTRACT_MODE_H

#include <stdint.h>

// The component to extract. The value is also the settings-file number and the
// radio identifier minus 200. Any other int32_t value can come from the settings
// file; it is kept as it is and means "leave the image alone".
enum ExtractMode : int32_t { Red = 0, Green = 1, Blue = 2, Cyan = 3, Magenta = 4, Yellow = 5 };

inline bool IsKnownMode(ExtractMode mode) {
    // Unsigned comparison: every negative value is outside the range too.
    return static_cast<uint32_t>(mode) <= static_cast<uint32_t>(Yellow);
}

#endif
