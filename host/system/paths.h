// File names as the host handles them: wide strings, any length.
#ifndef QUARVELTON_HOST_PATHS_H
#define QUARVELTON_HOST_PATHS_H

#include <string>

// `path` in the form the wide file API takes at any length: absolute, and
// with the \\?\ prefix when it is too long for the plain form.
std::wstring LongPath(const std::wstring& path);

// The path's last name, after its last separator (\ or /).
std::wstring FileNameOf(const std::wstring& path);
// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderOf(const std::wstring& path);
// The path as Windows takes it: without the spaces and dots that end its
// last name, which the file system drops ("c d.bmp " opens "c d.bmp"), so
// that its extension is the one of the file opened. "." and ".." stay.
std::wstring AsWindowsNamesIt(const std::wstring& path);

// Whether the path names a folder that exists.
bool IsFolder(const std::wstring& path);

// Makes the folder (one level) unless it exists; *made says whether it was
// made now. False, with one line in *error, on failure.
bool EnsureDirectory(const std::wstring& directory, std::wstring* error, bool* made = nullptr);

// Removes the folder if it is empty; a folder with anything in it stays.
void RemoveFolderIfEmpty(const std::wstring& directory);

// Makes the folder and any missing folders above it.
bool EnsureDirectoryTree(const std::wstring& directory, std::wstring* error);

#endif
