// The parts of a file name, as strings: no file system is asked, so the
// plan and the command line can use them on any platform.
#ifndef QUARVELTON_HOST_PATH_NAMES_H
#define QUARVELTON_HOST_PATH_NAMES_H

#include <string>

// The path's last name, after its last separator (\ or /).
std::wstring FileNameOf(const std::wstring& path);
// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderOf(const std::wstring& path);
// The path as Windows takes it: without the spaces and dots that end its
// last name, which the file system drops ("c d.bmp " opens "c d.bmp"), so
// that its extension is the one of the file opened. "." and ".." stay.
std::wstring AsWindowsNamesIt(const std::wstring& path);

// The separator a folder was typed with, so that the names under it are
// shown in one style: / when it has only those, \ otherwise.
wchar_t SeparatorOf(const std::wstring& folder);

// `folder` with its separator at its end ("" stays "").
std::wstring WithSeparator(const std::wstring& folder);

#endif
