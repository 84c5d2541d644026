/* Nothing: the baseline of what the compiler's runtime puts in every DLL. */
