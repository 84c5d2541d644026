// Helpers for tests that load the built module under Wine.
#ifndef QUARVELTON_WINE_TEST_SUPPORT_H
#define QUARVELTON_WINE_TEST_SUPPORT_H

#include <windows.h>

#include <functional>
#include <string>

#include "plugin/quarvelton.h"

// The path in environment variable `name`, a Unix path under Wine turned
// into its Z: form.
std::string WindowsPathFromEnvironment(const char* name);

// The module under test, from QUARVELTON_DLL (a Unix path under Wine is
// turned into a Z: path). Loaded once per process.
HMODULE LoadModuleUnderTest();

template <typename Fn>
Fn ModuleEntry(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(LoadModuleUnderTest(), name)));
}

// A visible dialog (class #32770) for which `belongs` holds, once it is
// ready for input: its thread has answered a message sent to it, so it is in
// its modal loop. Waited for up to `seconds`; nullptr when none came.
HWND WaitForReadyDialog(const std::function<bool(HWND)>& belongs, int seconds = 120);

// A new, empty directory under the Windows temporary folder, ending in a
// backslash as a host's settings directory does.
std::string NewSettingsDirectory();

// A Win32 thread that runs `work` and is joined when it goes out of scope.
// (The toolchain's win32 thread model has no std::thread.)
class WorkerThread {
   public:
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    void Join();

   private:
    std::function<void()> work_;
    HANDLE thread_ = nullptr;
};

// The settings file's bytes in `directory`, or "<none>" when there is none.
std::string ReadSettingsFile(const std::string& directory);
void WriteSettingsFile(const std::string& directory, const std::string& bytes);

#endif
