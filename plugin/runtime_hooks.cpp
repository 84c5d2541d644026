// What the compiler and the C runtime ask of every DLL, given by the module
// itself so that nothing else runs in the host's process for it.
//
// Stack protection: the compiler guards functions with arrays by a canary
// read from __stack_chk_guard and calls __stack_chk_fail when it finds the
// canary overwritten. The C runtime's own pair (libssp) seeds the canary in a
// constructor that loads the crypto DLLs under the loader lock; the module
// seeds it in DllMain from values that cost no DLL, as Windows' own stack
// cookies are seeded.
//
// Pseudo-relocations: the runtime's relocator fixes up data imported from
// other DLLs without dllimport. The module is linked with
// --disable-runtime-pseudo-reloc, so it has none, and the relocator has
// nothing to do; the module's empty one keeps the runtime's (built for the
// Pentium Pro, and pulling in its section helpers) out of the module.
#include "plugin/runtime_hooks.h"

#include <windows.h>
#include <stdint.h>

namespace {

// What the canary holds until DllMain seeds it (a nonzero pattern, as
// Windows' default cookie).
constexpr uintptr_t kUnseededGuard = 0xBB40E64Eu;

}  // namespace

extern "C" {

uintptr_t __stack_chk_guard = kUnseededGuard;

// A canary found overwritten: the stack is not to be trusted, so the process
// ends at once, with the status Windows gives for it, without unwinding.
__attribute__((noreturn)) void __stack_chk_fail(void) {
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);  // STATUS_STACK_BUFFER_OVERRUN
    for (;;) __builtin_trap();
}

void _pei386_runtime_relocator(void) {}

}  // extern "C"

__attribute__((no_stack_protector)) void SeedStackGuard() {
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uintptr_t guard = time.dwLowDateTime ^ time.dwHighDateTime ^ GetCurrentProcessId() ^ GetCurrentThreadId() ^
                      GetTickCount() ^ counter.LowPart ^ static_cast<uintptr_t>(counter.HighPart);
    guard ^= reinterpret_cast<uintptr_t>(&guard);  // where the stack lies differs each start
    __stack_chk_guard = guard == 0 || guard == kUnseededGuard ? kUnseededGuard ^ 0x5A5A5A5Au : guard;
}
