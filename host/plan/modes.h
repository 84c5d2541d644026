// The modes as the host's command line and reports name them, from the
// module's mode table.
#ifndef QUARVELTON_HOST_PLAN_MODES_H
#define QUARVELTON_HOST_PLAN_MODES_H

#include <string>

#include "extract/extract_mode.h"

// Which mode a run applies: the one the options dialog saved, one named
// for this run only, or all six.
struct ModeChoice {
    enum class Kind { Saved, One, All } kind = Kind::Saved;
    ExtractMode mode = Red;  // for One
};

// "red" ... "yellow", as the command line and the reports spell them.
std::wstring ModeName(int mode);

// What the mode's view shows, for the help.
std::wstring ModeDescription(int mode);

// A mode by its name in any case ("red", "Red", "RED"), its number (0-5) or
// "all". False for anything else.
bool ParseMode(const std::wstring& text, ModeChoice* mode);

#endif
