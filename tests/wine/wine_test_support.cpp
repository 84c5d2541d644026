#include "tests/wine/wine_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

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

namespace {

// Everything under `folder` (a wide path with the \\?\ prefix, so that any
// length goes) and the folder itself; read-only files too.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(path);
            } else if (!DeleteFileW(path.c_str())) {
                RemoveDirectoryW(path.c_str());  // a link to a folder
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::vector<std::string>& FoldersMade() {
    static std::vector<std::string> folders;
    return folders;
}

// The folders the tests made go once every test of the program has passed;
// after a failure they stay, for what they hold to be looked at.
class FoldersRemoval : public ::testing::Environment {
   public:
    void TearDown() override {
        if (!::testing::UnitTest::GetInstance()->Passed()) return;
        for (const std::string& folder : FoldersMade()) {
            wchar_t wide[MAX_PATH];
            const int length = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH);
            if (length <= 1) continue;
            std::wstring path = wide;
            while (!path.empty() && path.back() == L'\\') path.pop_back();
            RemoveTree(L"\\\\?\\" + path);
        }
        FoldersMade().clear();
    }
};

::testing::Environment* const kFoldersRemoval = ::testing::AddGlobalTestEnvironment(new FoldersRemoval);

}  // namespace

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
    FoldersMade().push_back(directory);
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
