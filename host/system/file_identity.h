// Files compared as files, not as names: the volume's serial number and the
// file's index, as the file system gives them for an open handle. Two names
// of one file (an 8.3 short name, another case, "..", a hard link, a
// symbolic link or a folder reached through one) have one identity.
#ifndef QUARVELTON_HOST_FILE_IDENTITY_H
#define QUARVELTON_HOST_FILE_IDENTITY_H

#include <stdint.h>

#include <string>

struct FileIdentity {
    uint32_t volume = 0, indexHigh = 0, indexLow = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
    // An order, so that identities can be looked up in a map.
    bool operator<(const FileIdentity& other) const {
        if (volume != other.volume) return volume < other.volume;
        if (indexHigh != other.indexHigh) return indexHigh < other.indexHigh;
        return indexLow < other.indexLow;
    }
};

// The identity of the file or folder `path` names; false when there is none
// (or it cannot be opened even for its attributes).
bool IdentityOf(const std::wstring& path, FileIdentity* identity);

// The same for a file already open, by its handle (a Windows HANDLE).
bool IdentityOfHandle(void* handle, FileIdentity* identity);

#endif
