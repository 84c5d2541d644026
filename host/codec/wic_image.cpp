/*
 * Turns failed codec calls into one line of text for the user.
 */
#include "host/codec/wic_image.h"

#include "host/system/text.h"

bool CallFailed(HRESULT result, const std::wstring& what, std::wstring* error) {
    // Success codes other than S_OK, such as S_FALSE, also pass, and *error is left as it was.
    if (SUCCEEDED(result)) return false;
    *error = what + L": " + ResultMessage(result);
    return true;
}

std::wstring CodecsUnavailable(HRESULT result) {
    return L"cannot start the image codecs: the Windows Imaging Component is missing or broken (Windows XP SP3 "
           L"needs it installed: Microsoft's Windows Imaging Component download, or .NET Framework 3.0 or later, "
           L"brings it): " +
           ResultMessage(result);
}
