// The kernels' intrinsics through SIMDe's portable code (see simde_intrinsics.h).
#include "simde_intrinsics.h"
