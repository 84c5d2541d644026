#include "host/system/file_identity.h"

#include <windows.h>

#include "host/system/paths.h"

bool IdentityOf(const std::wstring& path, FileIdentity* identity) {
    // No access asked: this opens a file someone else holds open, and a
    // folder (with the backup flag) as well as a file.
    HANDLE file = CreateFileW(LongPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentityOfHandle(file, identity);
    CloseHandle(file);
    return known;
}

bool IdentityOfHandle(void* handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    *identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}
