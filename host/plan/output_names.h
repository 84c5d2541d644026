// Where each input goes: OUT for `run IN OUT`; for a batch, NAME.EXT in
// --out-dir (and the input's subfolder under a folder taken with
// --recursive), in the input's format where it can be written and PNG
// otherwise; with --mode all, one NAME.MODE.EXT a view.
#ifndef QUARVELTON_HOST_PLAN_OUTPUT_NAMES_H
#define QUARVELTON_HOST_PLAN_OUTPUT_NAMES_H

#include <string>
#include <vector>

#include "host/plan/input_files.h"
#include "host/plan/modes.h"
#include "host/plan/run_plan.h"

struct OutputRequest {
    std::wstring out;           // OUT of `run IN OUT`; empty for a batch
    std::wstring outDirectory;  // --out-dir; empty for `run IN OUT`
    std::wstring nameTemplate = L"{stem}";  // a batch output's name before its extension
    ModeChoice mode;
    bool overwrite = false;
    bool skipExisting = false;
};

// Why `nameTemplate` cannot name files ("it holds a path separator");
// empty when it can. It takes {stem} and {ext}, and nothing a file name
// cannot hold; two inputs it gives one name are the plan's to refuse.
std::wstring NameTemplateFault(const std::wstring& nameTemplate);

// Every input of the run with its outputs under it, in the order they are written.
RunPlan PlanOutputs(const OutputRequest& request, const std::vector<InputFile>& inputs);

#endif
