// What the C runtime asks of every DLL, given by the module itself so that
// nothing else runs in the host's process for it.
//
// Pseudo-relocations: the runtime's relocator fixes up data imported from
// other DLLs without dllimport. The module is linked with
// --disable-runtime-pseudo-reloc, so it has none, and the relocator has
// nothing to do; the module's empty one keeps the runtime's (built for the
// Pentium Pro, and pulling in its section helpers) out of the module.
extern "C" void _pei386_runtime_relocator(void) {}
