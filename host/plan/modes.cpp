#include "host/plan/modes.h"

#include <wctype.h>

namespace {

// Names are ASCII: they compare in any case as Windows users expect.
bool SameLetters(const std::wstring& text, const char* name) {
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i == text.size() || towlower(text[i]) != static_cast<wint_t>(name[i])) return false;
    }
    return i == text.size();
}

// The mode table's ASCII text as wide text.
std::wstring Widened(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

}  // namespace

std::wstring ModeName(int mode) { return Widened(kModes[mode].name); }

std::wstring ModeDescription(int mode) { return Widened(kModes[mode].description); }

bool ParseMode(const std::wstring& text, ModeChoice* mode) {
    if (SameLetters(text, "all")) {
        mode->kind = ModeChoice::Kind::All;
        return true;
    }
    for (const ModeInfo& info : kModes) {
        if (SameLetters(text, info.name) || text == std::to_wstring(info.mode)) {
            *mode = {ModeChoice::Kind::One, info.mode};
            return true;
        }
    }
    return false;
}
