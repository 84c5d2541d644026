// Checks each shipped DLL or EXE: that Windows XP SP3 can load it, that it
// runs no more code of ours in the host than an empty DLL from the same
// compiler, and that it is hardened and labelled as a release should be:
//   pe_check BASELINE.dll FILE...
// with each FILE's link map beside it, named as FILE with the extension .map.
// Fails on an import from a DLL that is not part of Windows, on an imported
// function that XP SP3 lacks, on an OS or subsystem version above 5.1, on a
// missing relocation table, on more TLS callbacks than BASELINE has; on a
// missing NO_SEH, NX or dynamic-base mark, on an EXE not marked Terminal
// Server aware, on a section both writable and executable, on read-only data
// or our own code addresses in a writable section (tables anything in the
// host's process could change), on a missing build id, on COFF symbols left
// in; on a version resource that is missing or says another version than the
// project's; and for an EXE on a manifest without the fields below (a DLL
// must carry none).
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "resources/version.h"

namespace {

// Windows DLLs that every XP SP3 system has.
const char* const kSystemDlls[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
                                   "ole32.dll", "oleaut32.dll", "msvcrt.dll", "windowscodecs.dll", "comdlg32.dll",
                                   "shlwapi.dll", "comctl32.dll"};

// Functions that appeared after XP SP3, by name or by prefix (a trailing '*').
const char* const kAfterXp[] = {
    "GetTickCount64",                    // Vista
    "*SRWLock*",                         // slim reader/writer locks, Vista
    "*ConditionVariable*",               // Vista
    "InitOnce*",                         // one-time initialisation, Vista
    "Fls*",                              // fiber-local storage: Server 2003, not XP
    "InitializeCriticalSectionEx",       // Vista
    "CreateEventExA", "CreateEventExW",  // the Vista Create*Ex functions
    "CreateMutexExA", "CreateMutexExW",
    "CreateSemaphoreExA", "CreateSemaphoreExW",
    "CreateWaitableTimerExW",
    "GetSystemTimePreciseAsFileTime",  // Windows 8
    "K32*",                            // psapi in kernel32, Windows 7
    "*_s",                             // the secure CRT: not in XP's msvcrt
    "GetLogicalProcessorInformationEx", "GetCurrentProcessorNumber*", "GetFinalPathNameByHandle*",
    "SetFileInformationByHandle", "GetFileInformationByHandleEx", "CancelIoEx", "QueryFullProcessImageName*",
    "WerRegister*", "RegGetValue*", "LocaleNameToLCID", "LCIDToLocaleName", "GetLocaleInfoEx",
    "CompareStringEx", "LCMapStringEx", "GetUserDefaultLocaleName", "ResolveLocaleName",
};

bool Matches(const std::string& name, const char* pattern) {
    std::string p = pattern;
    const bool starts = !p.empty() && p.front() == '*', ends = !p.empty() && p.back() == '*';
    if (starts) p.erase(0, 1);
    if (ends && !p.empty()) p.pop_back();
    if (starts && ends) return name.find(p) != std::string::npos;
    if (ends) return name.compare(0, p.size(), p) == 0;
    if (starts) return name.size() >= p.size() && name.compare(name.size() - p.size(), p.size(), p) == 0;
    return name == p;
}

std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return text;
}

struct Image {
    std::vector<uint8_t> bytes;
    uint32_t optional = 0;  // offset of the optional header
    uint32_t imageBase = 0;
    std::vector<uint32_t> sections;  // offsets of the section headers
    std::string error;

    template <typename T>
    T At(size_t offset) const {
        T value{};
        if (offset + sizeof value <= bytes.size()) memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    // The header of the section holding a relative virtual address; 0 when none.
    uint32_t SectionOf(uint32_t rva) const {
        for (uint32_t header : sections) {
            const uint32_t virtualAddress = At<uint32_t>(header + 12), virtualSize = At<uint32_t>(header + 8);
            const uint32_t rawSize = At<uint32_t>(header + 16);
            if (rva >= virtualAddress && rva < virtualAddress + std::max(virtualSize, rawSize)) return header;
        }
        return 0;
    }
    // File offset of a relative virtual address; 0 when no section holds it.
    size_t Offset(uint32_t rva) const {
        const uint32_t header = SectionOf(rva);
        if (header != 0) return At<uint32_t>(header + 20) + (rva - At<uint32_t>(header + 12));
        return 0;
    }
    std::string String(uint32_t rva) const {
        const size_t at = Offset(rva);
        std::string text;
        for (size_t i = at; at != 0 && i < bytes.size() && bytes[i] != 0; ++i) text += static_cast<char>(bytes[i]);
        return text;
    }
    // The 8-byte name at a file offset (a section header's).
    std::string String8(size_t offset) const {
        std::string text;
        for (size_t i = offset; i < offset + 8 && i < bytes.size() && bytes[i] != 0; ++i) text += static_cast<char>(bytes[i]);
        return text;
    }
    // Data directory `index`: (rva, size).
    std::pair<uint32_t, uint32_t> Directory(int index) const {
        const size_t entry = optional + 96 + 8 * index;
        return {At<uint32_t>(entry), At<uint32_t>(entry + 4)};
    }
};

bool Load(const char* path, Image* image) {
    std::ifstream file(path, std::ios::binary);
    image->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (image->bytes.size() < 64 || image->At<uint16_t>(0) != 0x5A4D) return false;
    const uint32_t pe = image->At<uint32_t>(60);
    if (image->At<uint32_t>(pe) != 0x4550 || image->At<uint16_t>(pe + 24) != 0x10B) return false;  // PE32 only
    const uint16_t sectionCount = image->At<uint16_t>(pe + 6), optionalSize = image->At<uint16_t>(pe + 20);
    image->optional = pe + 24;
    image->imageBase = image->At<uint32_t>(image->optional + 28);
    for (uint16_t i = 0; i < sectionCount; ++i) image->sections.push_back(image->optional + optionalSize + 40 * i);
    return true;
}

struct Import {
    std::string dll, function;
};

std::vector<Import> Imports(const Image& image) {
    std::vector<Import> imports;
    const uint32_t directory = image.Directory(1).first;
    for (size_t entry = image.Offset(directory); entry != 0; entry += 20) {
        const uint32_t lookup = image.At<uint32_t>(entry), name = image.At<uint32_t>(entry + 12);
        const uint32_t addresses = image.At<uint32_t>(entry + 16);
        if (name == 0) break;
        const std::string dll = image.String(name);
        size_t thunk = image.Offset(lookup != 0 ? lookup : addresses);
        for (; thunk != 0; thunk += 4) {
            const uint32_t value = image.At<uint32_t>(thunk);
            if (value == 0) break;
            if (value & 0x80000000u) {
                imports.push_back({dll, "#" + std::to_string(value & 0xFFFF)});
            } else {
                imports.push_back({dll, image.String(value + 2)});
            }
        }
    }
    return imports;
}

int TlsCallbacks(const Image& image) {
    const auto [rva, size] = image.Directory(9);
    if (rva == 0 || size == 0) return 0;
    const uint32_t callbacks = image.At<uint32_t>(image.Offset(rva) + 12);  // AddressOfCallBacks, a VA
    if (callbacks == 0) return 0;
    int count = 0;
    for (size_t at = image.Offset(callbacks - image.imageBase); at != 0 && image.At<uint32_t>(at) != 0; at += 4) ++count;
    return count;
}

constexpr uint16_t kDynamicBase = 0x0040, kNxCompat = 0x0100, kNoSeh = 0x0400, kTerminalServerAware = 0x8000;
constexpr uint32_t kSectionExecute = 0x20000000, kSectionWrite = 0x80000000;

// What the linker's map says of an image: where each input section went, and
// the routine the unwinder reaches through every C++ object's data.
struct LinkMap {
    struct Piece {
        std::string section, file;
        uint32_t address = 0, size = 0;
    };
    std::vector<Piece> pieces;
    uint32_t personality = 0;  // address of __gxx_personality_v0; 0 when not linked
    bool read = false;

    const Piece* At(uint32_t address) const {
        for (const Piece& piece : pieces) {
            if (address >= piece.address && address - piece.address < piece.size) return &piece;
        }
        return nullptr;
    }
};

bool Hex(const std::string& token, uint32_t* value) {
    if (token.size() < 3 || token.compare(0, 2, "0x") != 0) return false;
    *value = static_cast<uint32_t>(strtoull(token.c_str() + 2, nullptr, 16));
    return true;
}

// Reads the "Linker script and memory map" part of ld's map. An input section
// is " NAME ADDRESS SIZE FILE", its name alone on a line when it is long; a
// symbol is "ADDRESS NAME" under it.
LinkMap ReadLinkMap(const std::string& path) {
    LinkMap map;
    std::ifstream file(path);
    std::string line, pending;
    bool started = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Linker script and memory map", 0) == 0) started = map.read = true;
        if (!started || line.empty() || line[0] != ' ') continue;
        std::istringstream words(line);
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        uint32_t address = 0, size = 0;
        if (line[1] != ' ') {
            pending = !tokens.empty() && tokens[0][0] == '.' ? tokens[0] : std::string();
            if (tokens.size() >= 4 && Hex(tokens[1], &address) && Hex(tokens[2], &size) && !pending.empty()) {
                if (size != 0) map.pieces.push_back({pending, tokens[3], address, size});
                pending.clear();
            }
        } else if (tokens.size() >= 3 && Hex(tokens[0], &address) && Hex(tokens[1], &size) && !pending.empty()) {
            if (size != 0) map.pieces.push_back({pending, tokens[2], address, size});
            pending.clear();
        } else if (tokens.size() == 2 && Hex(tokens[0], &address) && tokens[1] == "__gxx_personality_v0") {
            map.personality = address;
        }
    }
    return map;
}

// Ours are the objects the build made; the toolchain's runtime comes from
// its own absolute paths.
bool Ours(const LinkMap::Piece& piece) { return !piece.file.empty() && piece.file[0] != '/'; }

// Read-only data put into a writable section, and addresses of code that our
// own objects keep in writable data (found by the base relocations: every
// absolute address in the image has one). The unwinder's pointer to the
// personality routine is the compiler's, in every C++ object.
void CheckWritableData(const Image& image, const LinkMap& map, const std::function<void(const std::string&)>& fail) {
    std::vector<std::string> said;
    auto once = [&](const std::string& why) {
        if (std::find(said.begin(), said.end(), why) != said.end()) return;
        said.push_back(why);
        fail(why);
    };
    auto writable = [&](uint32_t header) { return header != 0 && (image.At<uint32_t>(header + 36) & kSectionWrite); };
    // One line for each writable section given read-only data, naming the
    // first of our own pieces in it (else the first piece).
    std::vector<std::pair<uint32_t, const LinkMap::Piece*>> folded;
    for (const LinkMap::Piece& piece : map.pieces) {
        const uint32_t header = image.SectionOf(piece.address - image.imageBase);
        if (piece.section.rfind(".rdata", 0) != 0 || !writable(header)) continue;
        auto known = std::find_if(folded.begin(), folded.end(), [&](const auto& entry) { return entry.first == header; });
        if (known == folded.end()) {
            folded.push_back({header, &piece});
        } else if (!Ours(*known->second) && Ours(piece)) {
            known->second = &piece;
        }
    }
    for (const auto& [header, piece] : folded) {
        fail("puts read-only data in the writable " + image.String8(header) + " (" + piece->section + " of " +
             piece->file + ", among others)");
    }
    const auto [rva, size] = image.Directory(5);
    for (uint32_t block = 0; rva != 0 && block + 8 <= size;) {
        const size_t at = image.Offset(rva + block);
        const uint32_t page = image.At<uint32_t>(at), blockSize = image.At<uint32_t>(at + 4);
        if (blockSize < 8) break;
        for (uint32_t entry = 8; entry + 2 <= blockSize; entry += 2) {
            const uint16_t item = image.At<uint16_t>(at + entry);
            if (item >> 12 != 3) continue;  // IMAGE_REL_BASED_HIGHLOW
            const uint32_t site = page + (item & 0x0FFF);
            if (!writable(image.SectionOf(site))) continue;
            const uint32_t value = image.At<uint32_t>(image.Offset(site));
            const uint32_t target = image.SectionOf(value - image.imageBase);
            if (target == 0 || !(image.At<uint32_t>(target + 36) & kSectionExecute) || value == map.personality) continue;
            const LinkMap::Piece* piece = map.At(site + image.imageBase);
            if (piece == nullptr || Ours(*piece)) {
                once("keeps addresses of code in writable data: " +
                     (piece != nullptr ? piece->section + " of " + piece->file : image.String8(image.SectionOf(site))));
            }
        }
        block += blockSize;
    }
}

void CheckHardening(const Image& image, const std::function<void(const std::string&)>& fail) {
    const uint16_t characteristics = image.At<uint16_t>(image.optional + 70);
    printf("  DllCharacteristics 0x%04X\n", characteristics);
    if (!(characteristics & kNoSeh)) fail("lacks NO_SEH: the loader would take any address in it as an SEH handler");
    if (!(characteristics & kNxCompat)) fail("lacks NX_COMPAT");
    if (!(characteristics & kDynamicBase)) fail("lacks DYNAMIC_BASE");
    for (uint32_t header : image.sections) {
        const uint32_t flags = image.At<uint32_t>(header + 36);
        if ((flags & kSectionExecute) && (flags & kSectionWrite)) {
            fail("has a section both writable and executable: " + image.String8(header));
        }
    }
    // Constants and tables go to .rdata, which the loader maps read-only; a
    // link that folds them into .data leaves the image without one.
    const auto readOnlyData = std::find_if(image.sections.begin(), image.sections.end(), [&](uint32_t header) {
        return image.String8(header) == ".rdata" && !(image.At<uint32_t>(header + 36) & kSectionWrite);
    });
    if (readOnlyData == image.sections.end()) fail("has no read-only .rdata: its constants are writable");
    const auto [debugRva, debugSize] = image.Directory(6);
    bool codeView = false;
    for (uint32_t at = 0; debugRva != 0 && at + 28 <= debugSize; at += 28) {
        codeView = codeView || image.At<uint32_t>(image.Offset(debugRva + at) + 12) == 2;  // IMAGE_DEBUG_TYPE_CODEVIEW
    }
    if (!codeView) fail("has no build id (a CodeView debug record) to match a crash dump to its build");
    const uint32_t pe = image.optional - 24;
    // A stripped image may keep the string table of its long section names
    // (.eh_frame, .buildid), but no symbol.
    if (image.At<uint32_t>(pe + 16) != 0) fail("still holds COFF symbols");
}

std::wstring Wide(const char* text) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), static_cast<int>(wide.size()));
    wide.pop_back();
    return wide;
}

void CheckVersion(const char* path, const std::function<void(const std::string&)>& fail) {
    const std::wstring file = Wide(path);
    DWORD ignored = 0;
    std::vector<uint8_t> info(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    if (info.empty() || !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) {
        fail("has no version resource");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) || size < sizeof *fixed) {
        fail("has no fixed version information");
        return;
    }
    const DWORD expectedMs = (QUARVELTON_VERSION_MAJOR << 16) | QUARVELTON_VERSION_MINOR;
    const DWORD expectedLs = QUARVELTON_VERSION_PATCH << 16;
    printf("  FileVersion %lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
           fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    if (fixed->dwFileVersionMS != expectedMs || fixed->dwFileVersionLS != expectedLs ||
        fixed->dwProductVersionMS != expectedMs || fixed->dwProductVersionLS != expectedLs) {
        fail("says another version than the project's " QUARVELTON_VERSION_STRING);
    }
    const wchar_t* const fields[] = {L"FileVersion",      L"ProductVersion", L"ProductName",  L"FileDescription",
                                     L"OriginalFilename", L"LegalCopyright", L"CompanyName", L"InternalName"};
    for (const wchar_t* block : {L"041103A4", L"040904E4"}) {
        for (const wchar_t* field : fields) {
            const std::wstring query = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + field;
            wchar_t* value = nullptr;
            if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &size) || size <= 1) {
                fail("lacks " + std::string(query.begin(), query.end()));
            } else if ((wcscmp(field, L"FileVersion") == 0 || wcscmp(field, L"ProductVersion") == 0) &&
                       std::wstring(value) != Wide(QUARVELTON_VERSION_STRING4)) {
                fail(std::string(query.begin(), query.end()) + " is not " QUARVELTON_VERSION_STRING4);
            }
        }
    }
}

// The text of the image's RT_MANIFEST resource 1 or 2; empty when it has none.
std::string Manifest(const char* path) {
    HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    std::string text;
    for (int id = 1; module != nullptr && id <= 2 && text.empty(); ++id) {
        HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        if (resource == nullptr) continue;
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
        text.assign(bytes, SizeofResource(module, resource));
    }
    if (module != nullptr) FreeLibrary(module);
    return text;
}

void CheckManifest(const char* path, bool executable, const std::function<void(const std::string&)>& fail) {
    const std::string manifest = Manifest(path);
    if (!executable) {
        if (!manifest.empty()) fail("carries a manifest: a plug-in takes its host's");
        return;
    }
    const char* const wanted[] = {
        "level=\"asInvoker\"",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        ">true</dpiAware>",
        "<dpiAwareness",
        ">true</longPathAware>",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // supportedOS: Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
        "version=\"" QUARVELTON_VERSION_STRING ".0\"",
    };
    if (manifest.empty()) {
        fail("has no manifest");
        return;
    }
    for (const char* text : wanted) {
        if (manifest.find(text) == std::string::npos) fail(std::string("has a manifest without ") + text);
    }
}

bool Check(const char* path, int baselineCallbacks) {
    Image image;
    if (!Load(path, &image)) {
        printf("%s: not a 32-bit PE file\n", path);
        return false;
    }
    bool ok = true;
    auto fail = [&](const std::string& why) {
        printf("%s: %s\n", path, why.c_str());
        ok = false;
    };
    const std::vector<Import> imports = Imports(image);
    std::string listed;
    for (const Import& import : imports) {
        listed += " " + import.dll + ":" + import.function;
        const std::string dll = Lower(import.dll);
        if (std::none_of(std::begin(kSystemDlls), std::end(kSystemDlls), [&](const char* s) { return dll == s; })) {
            fail("imports from " + import.dll + ", which is not part of Windows");
        }
        for (const char* pattern : kAfterXp) {
            if (Matches(import.function, pattern)) fail("imports " + import.function + ", which Windows XP lacks");
        }
    }
    printf("%s: %zu imports:%s\n", path, imports.size(), listed.c_str());

    const uint16_t osMajor = image.At<uint16_t>(image.optional + 40), osMinor = image.At<uint16_t>(image.optional + 42);
    const uint16_t subMajor = image.At<uint16_t>(image.optional + 48), subMinor = image.At<uint16_t>(image.optional + 50);
    printf("%s: OS version %u.%u, subsystem version %u.%u\n", path, osMajor, osMinor, subMajor, subMinor);
    if (osMajor * 100 + osMinor > 501) fail("needs an OS newer than Windows XP");
    if (subMajor * 100 + subMinor > 501) fail("needs a subsystem newer than Windows XP's");
    if (image.Directory(5).second == 0) fail("has no relocation table, so it cannot load at another address");
    const uint16_t imageMajor = image.At<uint16_t>(image.optional + 44), imageMinor = image.At<uint16_t>(image.optional + 46);
    printf("%s: image version %u.%u\n", path, imageMajor, imageMinor);
    if (imageMajor != QUARVELTON_VERSION_MAJOR || imageMinor != QUARVELTON_VERSION_MINOR) {
        fail("has another image version than the project's major.minor");
    }

    const int callbacks = TlsCallbacks(image);
    printf("%s: %d TLS callbacks (an empty DLL has %d)\n", path, callbacks, baselineCallbacks);
    if (callbacks > baselineCallbacks) fail("runs more TLS callbacks on every thread than an empty DLL does");

    printf("%s: hardening, version and manifest\n", path);
    const bool executable = !(image.At<uint16_t>(image.optional - 24 + 22) & 0x2000);  // not IMAGE_FILE_DLL
    if (executable) {
        // The DLL search kept off the current folder and PATH: SetDefaultDllDirectories
        // looked up where Windows has it, SetDllDirectoryW("") where it has not.
        const bool fallback = std::any_of(imports.begin(), imports.end(), [](const Import& import) {
            return Lower(import.dll) == "kernel32.dll" && import.function == "SetDllDirectoryW";
        });
        const std::string name = "SetDefaultDllDirectories";
        const bool lookedUp = std::search(image.bytes.begin(), image.bytes.end(), name.begin(), name.end()) != image.bytes.end();
        if (!fallback || !lookedUp) fail("does not keep its DLL search to System32 and its own folder");
        if (!(image.At<uint16_t>(image.optional + 70) & kTerminalServerAware)) fail("is not marked Terminal Server aware");
    }
    CheckHardening(image, fail);
    const std::string mapPath = std::string(path).substr(0, std::string(path).find_last_of('.')) + ".map";
    const LinkMap map = ReadLinkMap(mapPath);
    if (!map.read) fail("has no link map beside it (" + mapPath + ")");
    CheckWritableData(image, map, fail);
    CheckVersion(path, fail);
    CheckManifest(path, executable, fail);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: pe_check BASELINE.dll FILE...\n");
        return 2;
    }
    Image baseline;
    if (!Load(argv[1], &baseline)) {
        fprintf(stderr, "%s: not a 32-bit PE file\n", argv[1]);
        return 2;
    }
    bool ok = true;
    for (int i = 2; i < argc; ++i) ok = Check(argv[i], TlsCallbacks(baseline)) && ok;
    return ok ? 0 : 1;
}
