// What the plan asks of the file system, with no platform's types: the names
// a pattern matches in its folder, what a path names now, a small file's
// bytes, an input opened once for its identity and what its header declares,
// and names in the form the file system compares them.
#ifndef QUARVELTON_HOST_SYSTEM_FILE_SYSTEM_H
#define QUARVELTON_HOST_SYSTEM_FILE_SYSTEM_H

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/image_format.h"
#include "host/system/file_identity.h"

struct FolderEntry {
    std::wstring name;
    bool folder = false;
};

// The names `pattern` (* and ? in its last name) matches in its folder, or
// all of a folder's for "folder\\*", without . and ..; sorted as Explorer
// sorts them (img2 before img10, case ignored).
std::vector<FolderEntry> MatchingEntries(const std::wstring& pattern);

// What `path` names now: nothing, a file or a folder, and whether it is read-only.
struct PathFacts {
    bool exists = false;
    bool folder = false;
    bool readOnly = false;
    FileIdentity identity;  // when it exists and can be opened
    bool identified = false;
};
PathFacts FactsOfPath(const std::wstring& path);

// The whole of a small file (a list of inputs). False, with the system's
// reason in *reason, when it cannot be read.
bool ReadSmallFile(const std::wstring& path, std::string* bytes, std::wstring* reason);

// An input file opened once, for what the plan needs of it: its identity and
// what its header declares (its format by its signature, its size, what its
// decoder holds beside the pixels). `opened` false when it cannot be opened.
struct InputHeader {
    bool opened = false;
    FileIdentity identity;
    const FormatInfo* format = nullptr;
    uint64_t fileBytes = 0;     // the file's size
    uint64_t pixels = 0;        // 0: the header tells nothing
    uint64_t decoderBytes = 0;
};
InputHeader ReadInputHeader(const std::wstring& path);

// The parts of ReadSmallFile and ReadInputHeader that do not depend on the
// platform, once each platform has opened the file.
inline std::string WholeSmallFile(const ByteSource& file) {
    return file.Read(0, static_cast<uint32_t>(std::min<uint64_t>(file.Size(), uint64_t{1} << 30)));
}

inline InputHeader HeaderOfOpenedInput(const ByteSource& file, const FileIdentity& identity) {
    InputHeader header;
    header.opened = true;
    header.fileBytes = file.Size();
    header.identity = identity;
    const FileFacts facts = WalkFile(file, WalkDepth::Size);
    header.format = facts.format;
    header.pixels = facts.Pixels();
    header.decoderBytes = facts.decoderBytes;
    return header;
}

// `name` as the file system compares names: case ignored, as Windows ignores it.
std::wstring ComparedName(const std::wstring& name);

#endif
