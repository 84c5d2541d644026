#include "tests/wine/wine_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

std::string WindowsPathFromEnvironment(const char* name) {
    std::string path = getenv(name) ? getenv(name) : "";
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& ch : path) {
        if (ch == '/') ch = '\\';
    }
    return path;
}

HMODULE LoadModuleUnderTest() {
    static HMODULE module = [] {
        const std::string path = WindowsPathFromEnvironment("QUARVELTON_DLL");
        HMODULE loaded = LoadLibraryA(path.c_str());
        if (loaded == nullptr) {
            fprintf(stderr, "cannot load %s (error %lu)\n", path.c_str(), GetLastError());
            exit(1);
        }
        return loaded;
    }();
    return module;
}

namespace {

struct DialogSearch {
    const std::function<bool(HWND)>* belongs;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") != 0 || !IsWindowVisible(window) || !(*search->belongs)(window)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND WaitForReadyDialog(const std::function<bool(HWND)>& belongs, int seconds) {
    const DWORD start = GetTickCount(), limit = static_cast<DWORD>(seconds) * 1000;
    for (DWORD waited = 0; waited < limit; Sleep(10), waited = GetTickCount() - start) {
        DialogSearch search{&belongs, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR answer = 0;
        if (search.found != nullptr &&
            SendMessageTimeoutA(search.found, WM_NULL, 0, 0, SMTO_NORMAL, limit - waited, &answer) != 0) {
            return search.found;
        }
    }
    return nullptr;
}

std::string NewSettingsDirectory() {
    // A name of 8.3 form ("Q" and seven hex digits), which is its own short
    // name. Wine makes up a long name's short one from a hash of it, and a
    // path given through short names is looked up by that hash, which in a
    // TEMP holding thousands of test folders can name another folder; a test
    // that goes through short names would then fail now and then. Where the
    // numbers start differs from run to run; a folder that exists is passed.
    static uint32_t next = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 12);
    }();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string directory;
    do {
        char name[16];
        snprintf(name, sizeof name, "Q%07X\\", static_cast<unsigned>(++next & 0xFFFFFFF));
        directory = std::string(temp) + name;
    } while (!CreateDirectoryA(directory.c_str(), nullptr));
    return directory;
}

std::string ReadSettingsFile(const std::string& directory) {
    FILE* file = fopen((directory + "quarvelton.dat").c_str(), "rb");
    if (file == nullptr) return "<none>";
    std::string bytes;
    for (int ch; (ch = fgetc(file)) != EOF;) bytes += static_cast<char>(ch);
    fclose(file);
    return bytes;
}

void WriteSettingsFile(const std::string& directory, const std::string& bytes) {
    FILE* file = fopen((directory + "quarvelton.dat").c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

namespace {

DWORD WINAPI RunWork(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work) : work_(std::move(work)) {
    thread_ = CreateThread(nullptr, 0, RunWork, &work_, 0, nullptr);
    if (thread_ == nullptr) {
        fprintf(stderr, "cannot start a thread (error %lu)\n", GetLastError());
        exit(1);
    }
}

void WorkerThread::Join() {
    if (thread_ == nullptr) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}
