#include "host/plan/run_plan.h"

#include "host/plan/device_names.h"

#include <windows.h>
#include <wchar.h>

#include <algorithm>
#include <map>

#include "host/format/image_format.h"
#include "host/system/file_identity.h"
#include "host/system/paths.h"

namespace {

// What an output will be: the file it replaces, or, for a new one, its
// folder's identity and its name in capitals (names compare without case);
// the whole path in capitals when the folder does not exist yet. Ordered,
// for a map of the outputs planned so far.
struct OutputKey {
    bool exists = false;
    FileIdentity file;
    bool folderKnown = false;
    FileIdentity folder;
    std::wstring name;

    bool operator<(const OutputKey& other) const {
        if (exists != other.exists) return exists < other.exists;
        if (exists) return file < other.file;
        if (folderKnown != other.folderKnown) return folderKnown < other.folderKnown;
        if (folderKnown && !(folder == other.folder)) return folder < other.folder;
        return name < other.name;
    }
};

std::wstring Capitals(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

OutputKey KeyOf(const std::wstring& path) {
    OutputKey key;
    key.exists = IdentityOf(path, &key.file);
    if (key.exists) return key;
    const std::wstring full = LongPath(path), folder = FolderOf(full);
    key.folderKnown = !folder.empty() && IdentityOf(folder, &key.folder);
    key.name = Capitals(key.folderKnown ? FileNameOf(full) : full);
    return key;
}

}  // namespace

std::vector<Diagnostic> CheckPlan(RunPlan* plan) {
    std::vector<Diagnostic> clashes;
    std::map<FileIdentity, std::wstring> inputs;  // each input file, by the name it was first given
    for (size_t i = 0; i < plan->outputs.size(); ++i) {
        const PlannedOutput& output = plan->outputs[i];
        if (i > 0 && output.in == plan->outputs[i - 1].in) continue;  // the views of --mode all
        FileIdentity identity;
        if (!IsReservedDeviceName(output.in) && IdentityOf(output.in, &identity)) inputs.emplace(identity, output.in);
    }
    std::map<OutputKey, size_t> planned;  // each output file, by the first output that is it
    for (size_t i = 0; i < plan->outputs.size(); ++i) {
        PlannedOutput& output = plan->outputs[i];
        // An input that is a device fails alone, whatever its output would be.
        if (IsReservedDeviceName(output.in)) {
            output.refused = DeviceNameDiagnostic(output.in, false);
            continue;
        }
        if (IsReservedDeviceName(output.out)) {
            clashes.push_back(DeviceNameDiagnostic(output.out, false));
            continue;
        }
        const FormatInfo* format = FormatOfName(output.out);
        if (format == nullptr || !format->writable) {
            output.refused = Diagnostic{output.out, L"unknown output format (use " + ExtensionList(true) + L")"};
        }
        const OutputKey key = KeyOf(output.out);
        const auto [first, isNew] = planned.emplace(key, i);
        if (!isNew) {
            clashes.push_back({L"", L"the outputs of " + plan->outputs[first->second].in + L" and " + output.in +
                                        L" would both be " + output.out});
        }
        if (!key.exists) continue;
        const DWORD attributes = GetFileAttributesW(LongPath(output.out).c_str());
        const auto input = inputs.find(key.file);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            clashes.push_back({output.out, L"cannot write it: it is a folder"});
        } else if (plan->skipExisting) {
            output.skipped = true;  // left as it is, an input or not
        } else if (input != inputs.end()) {
            clashes.push_back({output.out, L"will not write it over the input " + input->second});
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            clashes.push_back({output.out, L"will not replace it: it is read-only"});
        } else if (plan->batch && !plan->overwrite) {
            clashes.push_back({output.out, L"will not replace it, as it exists: --overwrite replaces such files, "
                                           L"--skip-existing leaves them"});
        } else {
            output.replaces = true;
        }
    }
    return clashes;
}
