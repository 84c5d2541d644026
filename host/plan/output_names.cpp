#include "host/plan/output_names.h"

#include <algorithm>
#include <optional>

#include "host/format/image_format.h"
#include "host/system/paths.h"

namespace {

// Where `input` goes; with `view`, the name of that view of --mode all.
std::wstring OutputPath(const OutputRequest& request, const InputFile& input, std::optional<ExtractMode> view) {
    std::wstring out;
    if (request.outDirectory.empty()) {
        out = request.out;
    } else {
        const std::wstring name = FileNameOf(input.path);
        const FormatInfo* format = FormatOfName(name);
        const size_t dot = ExtensionStart(name);
        const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
        out = request.outDirectory;
        // In the folder's own style of separator, so that a name is shown one way.
        const bool forward = out.find(L'/') != std::wstring::npos && out.find(L'\\') == std::wstring::npos;
        if (out.back() != L'\\' && out.back() != L'/') out += forward ? L'/' : L'\\';
        std::wstring subfolder = input.subfolder;
        if (forward) std::replace(subfolder.begin(), subfolder.end(), L'\\', L'/');
        // The input's format where it can be written (under its usual extension), PNG otherwise.
        const FormatInfo& written = format != nullptr && format->writable ? *format : InfoOf(ImageFormat::Png);
        out += subfolder + stem + written.extensions[0];
    }
    if (!view) return out;
    // Each view of --mode all: NAME.red.EXT and so on (NAME.red when there is no extension).
    const std::wstring suffix = L"." + ModeName(*view);
    const size_t dot = ExtensionStart(out);
    if (dot == std::wstring::npos) return out + suffix;
    return out.substr(0, dot) + suffix + out.substr(dot);
}

}  // namespace

RunPlan PlanOutputs(const OutputRequest& request, const std::vector<InputFile>& inputs) {
    RunPlan plan;
    plan.batch = !request.outDirectory.empty() || request.mode.kind == ModeChoice::Kind::All;
    plan.overwrite = request.overwrite;
    for (const InputFile& in : inputs) {
        switch (request.mode.kind) {
            case ModeChoice::Kind::All:
                for (const ModeInfo& info : kModes) {
                    plan.outputs.push_back({in.path, OutputPath(request, in, info.mode), info.mode});
                }
                break;
            case ModeChoice::Kind::One:
                plan.outputs.push_back({in.path, OutputPath(request, in, std::nullopt), request.mode.mode});
                break;
            case ModeChoice::Kind::Saved:
                plan.outputs.push_back({in.path, OutputPath(request, in, std::nullopt), std::nullopt});
                break;
        }
    }
    return plan;
}
