/*
 * Decides from two four-byte header fields alone, without reading the tags behind them, whether a
 * profile suits RGB output.
 */
#include "host/format/icc_profile.h"

std::wstring IccMismatch(std::string_view profile) {
    // The header is 128 bytes: the data colour space at 16-19, "acsp" at 36-39.
    if (profile.size() < 128 || profile.substr(36, 4) != "acsp") return L"not a valid profile";
    const std::string_view space = profile.substr(16, 4);
    if (space == "RGB ") return L"";
    std::wstring name;
    for (char c : space) {
        // Leaves out the padding space, so "Lab " reads "a Lab profile".
        if (c >= 0x21 && c <= 0x7E) name += static_cast<wchar_t>(c);
    }
    if (name == L"GRAY") name = L"grey";
    return L"a " + (name.empty() ? std::wstring(L"non-RGB") : name) + L" profile, and the pixels written are RGB";
}
