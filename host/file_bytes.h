// Whole files as bytes, for the checks and the container edits the host
// makes around the codecs.
#ifndef QUARVELTON_HOST_FILE_BYTES_H
#define QUARVELTON_HOST_FILE_BYTES_H

#include <windows.h>

#include <string>

// The file's first `limit` bytes (all of a smaller one); empty when it cannot be read.
std::string FileBytes(const std::wstring& path, LONGLONG limit = LONGLONG{1} << 30);

// Writes `bytes` as the whole of `path`, which exists.
bool RewriteFile(const std::wstring& path, const std::string& bytes, std::wstring* error);

#endif
