// The compiler guards each function with an array by a canary read from
// __stack_chk_guard, and calls __stack_chk_fail when it finds the canary
// overwritten. Both are defined here, so libssp's pair is never linked.
#include "runtime/stack_guard.h"

#include <windows.h>

namespace {

// One value absorbed into the seed: added, then the 64-bit finaliser of
// splitmix64 spreads it over every bit.
__attribute__((no_stack_protector)) uint64_t Absorb(uint64_t state, uint64_t value) {
    uint64_t z = state + value + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

extern "C" {

uintptr_t __stack_chk_guard = kUnseededStackGuard;

// A canary found overwritten: the stack is not to be trusted, so the process
// ends at once, with the status Windows gives for it, without unwinding.
__attribute__((noreturn)) void __stack_chk_fail(void) {
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);  // STATUS_STACK_BUFFER_OVERRUN
    for (;;) __builtin_trap();
}

}  // extern "C"

__attribute__((no_stack_protector)) void SeedStackGuard() {
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t state = 0;
    state = Absorb(state, (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    state = Absorb(state, static_cast<uint64_t>(counter.QuadPart));
    state = Absorb(state, (static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId());
    state = Absorb(state, GetTickCount());
    state = Absorb(state, reinterpret_cast<uintptr_t>(&state));              // where the stack lies
    state = Absorb(state, reinterpret_cast<uintptr_t>(&__stack_chk_guard));  // where the image lies
    const uint32_t guard = static_cast<uint32_t>(state ^ (state >> 32));
    __stack_chk_guard = guard == 0 || guard == kUnseededStackGuard ? kUnseededStackGuard ^ 0x5A5A5A5Au : guard;
}
