// Hosts built by other compilers promise only the 32-bit Windows ABI's 4-byte
// stack alignment, not the 16 bytes gcc keeps. This calls fn(argument) with
// the stack 4 bytes off a 16-byte boundary, as such a host may.
#ifndef QUARVELTON_MISALIGNED_STACK_H
#define QUARVELTON_MISALIGNED_STACK_H

void CallWithMisalignedStack(void (*fn)(void*), void* argument);

#endif
