/*
 * Wraps the Windows calls about the running process, turning their buffers and failures into plain
 * values.
 */
#include "host/system/process.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "host/system/path_names.h"

std::vector<std::wstring> ProcessArguments() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    // Starts at 1 to skip the program's name; a failed split gives no arguments.
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.push_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

std::wstring ProgramFolder() {
    // Room for the longest path the wide API handles, so the result is not cut short.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return FolderOf(path);
}

int LogicalProcessors() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

// The caller's choice fixes the thread's COM apartment, so it must come before the thread uses COM
// objects.
void PrepareThread(bool workers) { CoInitializeEx(nullptr, workers ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED); }
