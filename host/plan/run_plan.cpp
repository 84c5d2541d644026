#include "host/plan/run_plan.h"

#include <windows.h>
#include <wchar.h>

#include <optional>

#include "host/system/file_identity.h"
#include "host/system/paths.h"

namespace {

// What an output will be: the file it replaces, or, for a new one, its
// folder's identity and its name in capitals (names compare without case).
struct OutputKey {
    bool exists = false;
    FileIdentity file;
    bool folderKnown = false;
    FileIdentity folder;
    std::wstring name;  // the whole path when the folder does not exist yet

    bool SameAs(const OutputKey& other) const {
        if (exists != other.exists) return false;
        if (exists) return file == other.file;
        if (folderKnown != other.folderKnown) return false;
        return (!folderKnown || folder == other.folder) && name == other.name;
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

bool IsReservedDeviceName(const std::wstring& path) {
    std::wstring stem = Capitals(FileNameOf(path));
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ')) stem.pop_back();
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$") {
        return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

std::vector<std::wstring> CheckPlan(RunPlan* plan) {
    std::vector<std::wstring> clashes;
    std::vector<std::wstring> inputNames;
    std::vector<FileIdentity> inputs;
    for (size_t i = 0; i < plan->outputs.size(); ++i) {
        const PlannedOutput& output = plan->outputs[i];
        if (i > 0 && output.in == plan->outputs[i - 1].in) continue;  // the views of --mode all
        FileIdentity identity;
        if (!IsReservedDeviceName(output.in) && IdentityOf(output.in, &identity)) {
            bool known = false;
            for (const FileIdentity& seen : inputs) known = known || seen == identity;
            if (!known) {
                inputs.push_back(identity);
                inputNames.push_back(output.in);
            }
        }
    }
    std::vector<std::optional<OutputKey>> keys;  // none for a device name
    for (size_t i = 0; i < plan->outputs.size(); ++i) {
        PlannedOutput& output = plan->outputs[i];
        if (IsReservedDeviceName(output.out)) {
            clashes.push_back(output.out + L" is a reserved device name in Windows, not a file");
            keys.emplace_back();
            continue;
        }
        const OutputKey key = KeyOf(output.out);
        keys.push_back(key);
        bool overAnInput = false;
        for (size_t k = 0; key.exists && k < inputs.size(); ++k) {
            if (inputs[k] == key.file) {
                clashes.push_back(L"will not write " + output.out + L" over the input " + inputNames[k]);
                overAnInput = true;
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (keys[j] && keys[j]->SameAs(key)) {
                clashes.push_back(L"the outputs of " + plan->outputs[j].in + L" and " + output.in + L" would both be " +
                                  output.out);
            }
        }
        if (!key.exists || overAnInput) continue;
        const DWORD attributes = GetFileAttributesW(LongPath(output.out).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            clashes.push_back(L"cannot write " + output.out + L": it is a folder");
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            clashes.push_back(L"will not replace " + output.out + L": it is read-only");
        } else if (plan->batch && !plan->overwrite) {
            clashes.push_back(L"will not replace " + output.out + L", which exists: --overwrite lets a batch replace files");
        } else {
            output.replaces = true;
        }
    }
    return clashes;
}
