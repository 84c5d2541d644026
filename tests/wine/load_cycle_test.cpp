// The module as a host sees it that loads a filter each time its menu entry
// is used: a long day of LoadLibrary and FreeLibrary, with passes on the
// loading thread and on threads that outlive the unload. Nothing may build
// up, and nothing of the module may stay in the host's way.
#include <gtest/gtest.h>

#include <vector>

#include "tests/common/fake_host.h"
#include "tests/wine/wine_test_support.h"

namespace {

// The lowest free TLS index: it rises when a load leaks one.
DWORD LowestFreeTlsIndex() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}

// The slot of a new handle. Wine gives out the lowest free slot and has no
// real GetProcessHandleCount, so leaked handles show as a rising slot.
uintptr_t NewHandleSlot() {
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<uintptr_t>(probe) / 4;
}

// Bytes in use in every heap of the process, the C library's included.
size_t HeapBytesInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    size_t total = 0;
    for (HANDLE heap : heaps) {
        HeapLock(heap);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return total;
}

struct Loaded {
    HMODULE module;
    FilterProcFn filterProc;
};

Loaded LoadModule() {
    const std::string path = WindowsPathFromEnvironment("QUARVELTON_DLL");
    HMODULE module = LoadLibraryA(path.c_str());
    return {module, reinterpret_cast<FilterProcFn>(reinterpret_cast<void*>(GetProcAddress(module, "FilterProc")))};
}

// One pass over a black pixel with no settings file: Red gives (255, 0, 0).
bool PassOverBlack(FilterProcFn filterProc, const std::string& directory) {
    ResetHost(1, 1);
    return filterProc(0, &Host.size, &Host.putRowCell, &Host.getRowCell, directory.c_str()) == 1 &&
           Host.image == std::vector<uint8_t>{0, 0, 255};
}

TEST(LoadCycles, ThousandsOfLoadsLeaveNothingBehind) {
    const std::string directory = NewSettingsDirectory();
    // A few cycles first, so that what the process sets up once is counted in the baseline.
    auto cycle = [&](int i) {
        const Loaded loaded = LoadModule();
        ASSERT_NE(loaded.module, nullptr) << "cycle " << i << ", error " << GetLastError();
        ASSERT_NE(loaded.filterProc, nullptr);
        if (i % 10 == 3) {
            ASSERT_TRUE(PassOverBlack(loaded.filterProc, directory)) << "cycle " << i;
            ASSERT_TRUE(FreeLibrary(loaded.module));
        } else if (i % 10 == 7) {
            // The pass runs on a thread that is still alive when the module goes.
            HANDLE passDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            HANDLE unloaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            bool passed = false;
            WorkerThread worker([&] {
                passed = PassOverBlack(loaded.filterProc, directory);
                SetEvent(passDone);
                WaitForSingleObject(unloaded, INFINITE);
            });
            WaitForSingleObject(passDone, INFINITE);
            const bool freed = FreeLibrary(loaded.module);
            SetEvent(unloaded);
            worker.Join();
            CloseHandle(passDone);
            CloseHandle(unloaded);
            ASSERT_TRUE(freed);
            ASSERT_TRUE(passed) << "cycle " << i;
        } else {
            ASSERT_TRUE(FreeLibrary(loaded.module));
        }
    };
    for (int i = 0; i < 20; ++i) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    const DWORD tlsBefore = LowestFreeTlsIndex();
    const uintptr_t handlesBefore = NewHandleSlot();
    const size_t heapBefore = HeapBytesInUse();
    for (int i = 0; i < 1200; ++i) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(LowestFreeTlsIndex(), tlsBefore) << "TLS indexes leaked";
    EXPECT_LE(NewHandleSlot(), handlesBefore + 8) << "handles leaked";
    EXPECT_LE(HeapBytesInUse(), heapBefore + 64 * 1024) << "heap leaked";
}

// The thread-naming exception that debuggers and hosts use to label threads.
constexpr DWORD kThreadNaming = 0x406D1388;
int threadNamingSeen = 0;

LONG CALLBACK CountThreadNaming(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != kThreadNaming) return EXCEPTION_CONTINUE_SEARCH;
    ++threadNamingSeen;
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(LoadCycles, TheHostsExceptionHandlerStillSeesEveryException) {
    // Last in the chain: any handler the module added would run before it.
    PVOID handler = AddVectoredExceptionHandler(0, CountThreadNaming);
    const Loaded loaded = LoadModule();
    ASSERT_NE(loaded.module, nullptr);
    ASSERT_TRUE(PassOverBlack(loaded.filterProc, NewSettingsDirectory()));
    const struct {
        DWORD type, name, thread, flags;
    } naming{0x1000, 0, static_cast<DWORD>(-1), 0};
    RaiseException(kThreadNaming, 0, sizeof naming / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR*>(&naming));
    EXPECT_EQ(threadNamingSeen, 1);
    FreeLibrary(loaded.module);
    RemoveVectoredExceptionHandler(handler);
}

}  // namespace
