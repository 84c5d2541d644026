// File names as the host handles them: wide strings, any length; the
// file system's side of them (the names themselves are path_names.h's).
#ifndef QUARVELTON_HOST_PATHS_H
#define QUARVELTON_HOST_PATHS_H

#include <string>

#include "host/system/path_names.h"
#include "host/system/report.h"

// `path` in the form the wide file API takes at any length: absolute, and
// with the \\?\ prefix when it is too long for the plain form.
std::wstring LongPath(const std::wstring& path);

// Whether the path names a folder that exists.
bool IsFolder(const std::wstring& path);

// Makes the folder (one level) unless it exists; *made says whether it was
// made now. False, with why in *failure, on failure.
bool EnsureDirectory(const std::wstring& directory, Diagnostic* failure, bool* made = nullptr);

// Removes the folder if it is empty; a folder with anything in it stays.
void RemoveFolderIfEmpty(const std::wstring& directory);

// Makes the folder and any missing folders above it.
bool EnsureDirectoryTree(const std::wstring& directory, Diagnostic* failure);

#endif
