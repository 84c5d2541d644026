// The host's path function itself: Wine opens long plain paths, Windows does
// not, so only this shows that long paths get the \\?\ form.
#include <gtest/gtest.h>

#include <string>

#include "host/system/paths.h"

namespace {

TEST(LongPath, LongPathsTakeTheExtendedFormAndShortOnesStayPlain) {
    const std::wstring folder = L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\";
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\short\\name.png", L"C:\\short\\name.png"},
        {L"C:\\short\\..\\name.png", L"C:\\name.png"},
        {folder + L"name.png", L"\\\\?\\" + folder + L"name.png"},
        {L"\\\\server\\share\\" + std::wstring(250, L'c') + L".png",
         L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'c') + L".png"},
        {L"\\\\?\\C:\\already\\extended.png", L"\\\\?\\C:\\already\\extended.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(LongPath(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(LongPath, ARelativeNameBecomesAbsolute) {
    const std::wstring path = LongPath(L"relative.png");
    EXPECT_EQ(path.find(L":\\"), 1u);
    EXPECT_EQ(path.substr(path.size() - 13), L"\\relative.png");
}

// Windows drops the spaces and dots that end a path's last name when it
// opens the file; the host drops them first, so that the extension it
// reads is the file's. Nothing else is touched.
TEST(AsWindowsNamesIt, TheSpacesAndDotsEndingTheLastNameGo) {
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"in/c d.bmp ", L"in/c d.bmp"},
        {L"photo.png. . ", L"photo.png"},
        {L"  lead.png", L"  lead.png"},
        {L"a. b\\c.png", L"a. b\\c.png"},
        {L"dir.\\", L"dir.\\"},
        {L".", L"."},
        {L"..", L".."},
        {L"sub\\..", L"sub\\.."},
        {L"...", L"..."},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(AsWindowsNamesIt(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

}  // namespace
