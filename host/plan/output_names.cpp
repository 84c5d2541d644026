/*
 * Works out the output paths of a run by text alone, without asking whether they exist.
 * PlanOutputs turns each input into one planned output, or one for each mode in the table, and
 * OutputPath builds each name from the output folder, the input's subfolder, the filled-in
 * template and an extension. NameTemplateFault checks a template separately; PlanOutputs does not
 * call it, so a template has to be checked beforehand.
 */
#include "host/plan/output_names.h"

#include <wchar.h>

#include <algorithm>
#include <optional>

#include "host/format/image_format.h"
#include "host/system/path_names.h"

namespace {

// The name `nameTemplate` gives an input of this stem and extension.
std::wstring NameFromTemplate(const std::wstring& nameTemplate, const std::wstring& stem, const std::wstring& extension) {
    std::wstring name;
    for (size_t at = 0; at < nameTemplate.size();) {
        // Text put in is not scanned again, so a stem that itself holds {ext} stays as it is. For
        // photo.jpg, "{stem}_{ext}" gives "photo_jpg", before the output's own extension is added.
        if (nameTemplate.compare(at, 6, L"{stem}") == 0) {
            name += stem;
            at += 6;
        } else if (nameTemplate.compare(at, 5, L"{ext}") == 0) {
            name += extension;
            at += 5;
        } else {
            name += nameTemplate[at++];
        }
    }
    return name;
}

// Where `input` goes; with `view`, the name of that view of --mode all.
std::wstring OutputPath(const OutputRequest& request, const InputFile& input, std::optional<ExtractMode> view) {
    std::wstring out;
    if (request.outDirectory.empty()) {
        out = request.out;
    } else {
        const std::wstring name = FileNameOf(input.path);
        const FormatInfo* format = FormatOfName(name);
        const size_t dot = ExtensionStart(name);
        // A dot in first place starts no extension here: the whole name is then the stem, and
        // {ext} becomes empty.
        const bool noExtension = dot == std::wstring::npos || dot == 0;
        const std::wstring stem = NameFromTemplate(request.nameTemplate, noExtension ? name : name.substr(0, dot),
                                                   noExtension ? L"" : name.substr(dot + 1));
        // In the folder's own style of separator, so that a name is shown one way.
        out = WithSeparator(request.outDirectory);
        std::wstring subfolder = input.subfolder;
        std::replace(subfolder.begin(), subfolder.end(), L'\\', SeparatorOf(request.outDirectory));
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

std::wstring NameTemplateFault(const std::wstring& nameTemplate) {
    if (nameTemplate.find_first_of(L"\\/") != std::wstring::npos) return L"a name, not a path: it holds a separator";
    for (size_t at = 0; at < nameTemplate.size(); ++at) {
        const wchar_t ch = nameTemplate[at];
        if (ch == L'{') {
            if (nameTemplate.compare(at, 6, L"{stem}") != 0 && nameTemplate.compare(at, 5, L"{ext}") != 0) {
                return L"it takes {stem} and {ext} only";
            }
            // Goes on to the closing brace, which the match above guarantees; the loop then steps
            // past it. A } that reaches the test below is therefore a stray one and is refused.
            at = nameTemplate.find(L'}', at);
        } else if (ch < 32 || wcschr(L":*?\"<>|}", ch) != nullptr) {
            return L"a file name cannot hold " + std::wstring(1, ch);
        }
    }
    return nameTemplate.empty() ? L"an empty name" : L"";
}

RunPlan PlanOutputs(const OutputRequest& request, const std::vector<InputFile>& inputs) {
    RunPlan plan;
    // A single output named by the user is no batch, so DecidePlan may let it replace an existing
    // file without the overwrite option.
    plan.batch = !request.outDirectory.empty() || request.mode.kind == ModeChoice::Kind::All;
    plan.overwrite = request.overwrite;
    plan.skipExisting = request.skipExisting;
    for (const InputFile& in : inputs) {
        PlannedInput input;
        input.path = in.path;
        // The view only changes the name, the mode only what is applied. One chosen mode therefore
        // leaves the name without a suffix, and the saved choice leaves both empty.
        const auto add = [&](std::optional<ExtractMode> view, std::optional<ExtractMode> mode) {
            PlannedOutput output;
            output.out = OutputPath(request, in, view);
            output.mode = mode;
            input.outputs.push_back(std::move(output));
        };
        switch (request.mode.kind) {
            case ModeChoice::Kind::All:
                for (const ModeInfo& info : kModes) add(info.mode, info.mode);
                break;
            case ModeChoice::Kind::One: add(std::nullopt, request.mode.mode); break;
            case ModeChoice::Kind::Saved: add(std::nullopt, std::nullopt); break;
        }
        plan.inputs.push_back(std::move(input));
    }
    return plan;
}
