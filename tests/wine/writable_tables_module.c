/* A module that keeps its tables where the shipped one must not: built
   once linked as the toolchain does by default with pseudo-relocations off
   (its constants folded into writable data), and once with a table of code
   addresses that is not const. The image check must refuse both. */
static int Twice(int x) { return 2 * x; }
static int Thrice(int x) { return 3 * x; }

#ifdef WRITABLE_TABLE
int (*kOperations[2])(int) = {Twice, Thrice};
#else
int (*const kOperations[2])(int) = {Twice, Thrice};
#endif
const int kOperands[4] = {1, 2, 3, 4};

__declspec(dllexport) int Apply(int i) { return kOperations[i & 1](kOperands[i & 3]); }
