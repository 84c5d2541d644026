// The six modes, once: the value (also the settings file's number and the
// radio button identifier less the first one), the name on the host's command
// line, the letter on the dialog's button and the caption a click sets.
#ifndef QUARVELTON_EXTRACT_MODE_H
#define QUARVELTON_EXTRACT_MODE_H

#include <stdint.h>

// Any other int32_t value can come from the settings file; it is kept as it
// is and means "leave the image alone".
enum ExtractMode : int32_t { Red = 0, Green = 1, Blue = 2, Cyan = 3, Magenta = 4, Yellow = 5 };

inline constexpr int32_t kModeCount = 6;

inline bool IsKnownMode(ExtractMode mode) {
    // Unsigned comparison: every negative value is outside the range too.
    return static_cast<uint32_t>(mode) < static_cast<uint32_t>(kModeCount);
}

struct ModeInfo {
    ExtractMode mode;
    const char* name;           // command line and reports
    const char* letter;         // the dialog's radio button
    const char* chosenCaption;  // code page 932: "<letter>が選ばれた" ("<letter> was chosen")
    const char* description;    // what the view shows, for the host's help
};

#define QUARVELTON_CHOSEN "\x82\xAA\x91\x49\x82\xCE\x82\xEA\x82\xBD"  // が選ばれた
inline constexpr ModeInfo kModes[kModeCount] = {
    {Red, "red", "R", "R" QUARVELTON_CHOSEN, "the red light, as a monochrome image toned in red"},
    {Green, "green", "G", "G" QUARVELTON_CHOSEN, "the green light, toned in green"},
    {Blue, "blue", "B", "B" QUARVELTON_CHOSEN, "the blue light, toned in blue"},
    {Cyan, "cyan", "C", "C" QUARVELTON_CHOSEN, "the cyan ink alone, printed on white (full cyan prints sky blue)"},
    {Magenta, "magenta", "M", "M" QUARVELTON_CHOSEN, "the magenta ink alone, printed on white (full magenta prints pink)"},
    {Yellow, "yellow", "Y", "Y" QUARVELTON_CHOSEN, "the yellow ink alone, printed on white"},
};
#undef QUARVELTON_CHOSEN

#endif
