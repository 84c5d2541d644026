// The stack canary of each shipped image, given by the image itself rather
// than by the C runtime's libssp: its constructor seeds the canary through
// the crypto DLLs, which it loads before the host can harden its DLL search,
// and, in the module, under the host's loader lock.
#ifndef QUARVELTON_RUNTIME_STACK_GUARD_H
#define QUARVELTON_RUNTIME_STACK_GUARD_H

#include <stdint.h>

// What the canary holds until it is seeded (a nonzero pattern, as Windows'
// default cookie); a seeded canary never equals it.
constexpr uint32_t kUnseededStackGuard = 0xBB40E64Eu;

// Gives the canary its value for this process from values that cost no DLL:
// the time, the counters, the process and thread ids and where the stack and
// the image lie, mixed so that every bit of them reaches every bit of the
// canary. Called first thing, before any guarded function of the image can
// run (the module in DllMain, the host at its entry point); not guarded
// itself, as it changes the canary.
__attribute__((no_stack_protector)) void SeedStackGuard();

#endif
