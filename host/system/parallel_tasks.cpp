/*
 * Hands out the tasks through one shared counter, so a thread that finishes early takes more of
 * them; the calling thread works alongside its helpers, then waits for them.
 */
#include "host/system/parallel_tasks.h"

#include <windows.h>

#include <algorithm>

namespace {

struct Shared {
    std::vector<std::function<void()>>* tasks;
    volatile LONG next;
};

// Takes the next task not yet taken, until none is left.
void TakeTasks(Shared* shared) {
    for (;;) {
        // The increment returns the new value, so the first caller gets 1 and takes task 0, and no
        // two threads get the same index.
        const LONG at = InterlockedIncrement(&shared->next) - 1;
        if (at >= static_cast<LONG>(shared->tasks->size())) return;
        (*shared->tasks)[static_cast<size_t>(at)]();
    }
}

DWORD WINAPI Work(void* shared) {
    TakeTasks(static_cast<Shared*>(shared));
    return 0;
}

}  // namespace

void RunInParallel(std::vector<std::function<void()>>& tasks, int threads) {
    Shared shared{&tasks, 0};
    std::vector<HANDLE> started;
    // Five tasks on three threads make two helpers, the calling thread being the third.
    const size_t helpers = tasks.size() < 2 || threads < 2 ? 0 : std::min<size_t>(tasks.size(), threads) - 1;
    for (size_t i = 0; i < helpers; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, Work, &shared, 0, nullptr);
        if (thread != nullptr) started.push_back(thread);
    }
    TakeTasks(&shared);
    // The helpers still read `shared`, which lives in this call's frame.
    if (!started.empty()) WaitForMultipleObjects(static_cast<DWORD>(started.size()), started.data(), TRUE, INFINITE);
    for (HANDLE thread : started) CloseHandle(thread);
}
