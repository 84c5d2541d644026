// The module's own stack canary and the runtime hooks every DLL carries.
#ifndef QUARVELTON_PLUGIN_RUNTIME_HOOKS_H
#define QUARVELTON_PLUGIN_RUNTIME_HOOKS_H

// Gives the stack canary its value for this process. Called once, first
// thing when the module is attached, before any guarded function can run;
// not guarded itself, as it changes the canary.
__attribute__((no_stack_protector)) void SeedStackGuard();

#endif
