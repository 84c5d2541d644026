// Every output of a run, worked out before anything is written, and the
// reasons a run must not start: an output that is one of the inputs, two
// outputs that are one file, a file the run may not replace, a name Windows
// keeps for a device.
#ifndef QUARVELTON_HOST_RUN_PLAN_H
#define QUARVELTON_HOST_RUN_PLAN_H

#include <optional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"

struct PlannedOutput {
    std::wstring in, out;
    std::optional<ExtractMode> mode;  // for this output only; none: the saved choice
    bool replaces = false;            // OUT exists now, and the plan lets the run replace it
};

struct RunPlan {
    std::vector<PlannedOutput> outputs;
    // What may be replaced: `run IN OUT` replaces an existing OUT (unless it
    // is read-only); a batch (--out-dir, --mode all) only with --overwrite.
    bool batch = false, overwrite = false;
};

// One line for each reason the plan cannot run, naming the files; none when
// it can. Marks each output that replaces an existing file.
std::vector<std::wstring> CheckPlan(RunPlan* plan);

// Whether a file name is one Windows reserves for a device (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9), whatever its extension: such a "file" is the device.
bool IsReservedDeviceName(const std::wstring& path);

#endif
