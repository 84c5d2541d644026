/*
 * Loads a filter DLL, binds its exports to the function pointers of a FilterModule, and asks the
 * module for its title. LoadFilterModule must have succeeded before GetFilterTitle, which calls
 * through getTitle without testing it. Failures come back as false with the reason in *error.
 */
#include "host/filter_module.h"

namespace {

std::string SystemMessage(DWORD code) {
    char text[512] = {};
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                        sizeof text, nullptr)) {
        return "error " + std::to_string(code);
    }
    std::string message = text;
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// Fn is deduced from the field that receives the pointer; nothing checks that the export really
// has that signature.
template <typename Fn>
bool Bind(HMODULE handle, const char* name, const std::string& path, Fn* entry, std::string* error) {
    *entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
    if (*entry == nullptr) *error = "module " + path + " has no " + name + " export";
    return *entry != nullptr;
}

}  // namespace

bool LoadFilterModule(const std::string& path, bool needsOption, FilterModule* module, std::string* error) {
    module->handle = LoadLibraryA(path.c_str());
    if (module->handle == nullptr) {
        *error = "cannot load module " + path + ": " + SystemMessage(GetLastError());
        return false;
    }
    // The chain stops at the first missing export, so the error names that one. Without
    // needsOption, FilterOption is not looked up and module->option is left as it was.
    return Bind(module->handle, "FilterGetTitle", path, &module->getTitle, error) &&
           Bind(module->handle, "FilterProc", path, &module->proc, error) &&
           (!needsOption || Bind(module->handle, "FilterOption", path, &module->option, error));
}

FilterTitle GetFilterTitle(const FilterModule& module) {
    // The contract promises at least 7 bytes; a larger, terminated buffer
    // keeps a misbehaving module from running off its end when printed.
    char buffer[256] = {};
    FilterTitle title;
    module.getTitle(0, buffer, &title.a, &title.b);
    buffer[sizeof buffer - 1] = '\0';
    title.text = buffer;
    return title;
}
