#include "tests/common/misaligned_stack.h"

void CallWithMisalignedStack(void (*fn)(void*), void* argument) {
    // Align, then step so that the stack pointer at the call is 4 past a
    // 16-byte boundary (gcc's own callers leave it on the boundary).
    asm volatile(
        "mov %%esp, %%esi\n\t"
        "and $-16, %%esp\n\t"
        "sub $12, %%esp\n\t"
        "push %[argument]\n\t"
        "call *%[fn]\n\t"
        "mov %%esi, %%esp\n\t"
        :
        : [fn] "r"(fn), [argument] "r"(argument)
        : "eax", "ecx", "edx", "esi", "memory", "cc");
}
