// Each shipped image seeds a stack canary of its own: read from the running
// image at the address its debug image gives __stack_chk_guard. A canary left
// at its unseeded pattern, or one that repeats or keeps its top byte from one
// start to the next, is one an overflow can forge.
#include <windows.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/stack_guard.h"
#include "tests/wine/wine_test_support.h"

namespace {

// Copies a T out of the file's bytes with memcpy, as header fields and 18-byte symbol records need
// not be aligned. A read past the end gives zero, so a file that could not be opened ends as "no
// such symbol".
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value{};
    if (offset + sizeof value <= bytes.size()) memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The relative address of a symbol in an image that still has its COFF
// symbol table; 0 when it has no such symbol.
uint32_t SymbolAddress(const std::string& path, const std::string& symbol) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Offset 60 of the DOS header holds where the PE signature starts. Behind it lie the symbol
    // table's file offset (+12), the symbol count (+16) and the optional header's size (+20); the
    // section headers follow that optional header.
    const uint32_t pe = At<uint32_t>(bytes, 60);
    const uint32_t table = At<uint32_t>(bytes, pe + 12), count = At<uint32_t>(bytes, pe + 16);
    const uint32_t sections = pe + 24 + At<uint16_t>(bytes, pe + 20);
    // The string table begins right behind the last 18-byte symbol record.
    const size_t strings = table + 18 * static_cast<size_t>(count);
    // Byte 17 of a record counts the auxiliary records after it, which are not symbols and must be
    // stepped over: with one of them, i goes from 4 to 6. A stripped image has table 0 and skips
    // the loop.
    for (uint32_t i = 0; table != 0 && i < count; i += 1 + bytes[table + 18 * i + 17]) {
        const size_t entry = table + 18 * static_cast<size_t>(i);
        std::string name;
        // Four zero bytes mean the name is longer than eight characters and the next four are its
        // offset in the string table. The 18 characters of ___stack_chk_guard go this way; _main
        // sits in the record itself, padded with zeros.
        if (At<uint32_t>(bytes, entry) == 0) {
            for (size_t at = strings + At<uint32_t>(bytes, entry + 4); at < bytes.size() && bytes[at] != 0; ++at) {
                name += static_cast<char>(bytes[at]);
            }
        } else {
            for (size_t at = entry; at < entry + 8 && bytes[at] != 0; ++at) name += static_cast<char>(bytes[at]);
        }
        // Section numbers count from 1; zero and negative ones mark undefined, absolute or
        // debugging symbols, which have no address in the image.
        const int16_t section = At<int16_t>(bytes, entry + 12);
        if (name == symbol && section > 0) {
            // The section's relative address plus the symbol's offset in it. For section 2 the
            // header starts at sections + 40 and the address is read at sections + 52.
            return At<uint32_t>(bytes, sections + 40 * (section - 1) + 12) + At<uint32_t>(bytes, entry + 8);
        }
    }
    return 0;
}

// The debug image kept beside a shipped one: "DIR\debug\NAME".
std::string DebugImageOf(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0, and the result is "debug\NAME".
    const size_t slash = path.find_last_of("\\/");
    return path.substr(0, slash + 1) + "debug\\" + path.substr(slash + 1);
}

// Needs at least two canaries, or the top-byte check cannot pass. Two differing top bytes are
// enough, since random ones may coincide now and then.
void ExpectSeeded(const std::vector<uint32_t>& canaries) {
    std::set<uint32_t> distinct, topBytes;
    for (uint32_t canary : canaries) {
        EXPECT_NE(canary, kUnseededStackGuard) << "a canary was never seeded";
        distinct.insert(canary);
        topBytes.insert(canary >> 24);
    }
    EXPECT_EQ(distinct.size(), canaries.size()) << "a canary repeated";
    EXPECT_GT(topBytes.size(), 1u) << "every canary had the same top byte";
}

// As the symbol table spells it: 32-bit x86 puts one more underscore before the C name, as in
// "_main" below.
const char kCanary[] = "___stack_chk_guard";

TEST(StackGuard, TheModuleSeedsItsCanaryAtEveryLoad) {
    const std::string module = WindowsPathFromEnvironment("QUARVELTON_DLL");
    const uint32_t address = SymbolAddress(DebugImageOf(module), kCanary);
    ASSERT_NE(address, 0u) << DebugImageOf(module) << " has no " << kCanary;
    std::vector<uint32_t> canaries;
    for (int load = 0; load < 8; ++load) {
        // Each pass must map the image afresh for its start-up code to run again. If anything else
        // in this process held the module, FreeLibrary would not unload it and the same canary
        // would be read twice.
        HMODULE instance = LoadLibraryA(module.c_str());
        ASSERT_NE(instance, nullptr) << module;
        // An HMODULE is the address the image was loaded at, so the symbol's relative address is
        // added to it. The read has to come before FreeLibrary.
        canaries.push_back(*reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(instance) + address));
        FreeLibrary(instance);
    }
    ExpectSeeded(canaries);
}

// What one run of the host showed; canary means something only when reachedMain is true.
struct DebuggedRun {
    uint32_t canary = 0;
    bool reachedMain = false;
    std::vector<std::wstring> loaded;  // the DLLs it loaded before main, by file name
};

// The name is lowered because the test compares it with lower-case literals; "?" stands for a file
// whose name can't be had.
std::wstring FileNameOf(HANDLE file) {
    wchar_t path[MAX_PATH * 2] = {};
    if (file == nullptr || GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0) == 0) return L"?";
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    for (wchar_t& ch : name) ch = towlower(ch);
    return name;
}

// Runs the host under this process as its debugger with a breakpoint at
// main, so after its entry point and the C runtime's start-up: records each
// DLL loaded until then, and reads the canary there.
DebuggedRun RunToMain(const std::string& host, uint32_t canaryAddress, uint32_t mainAddress) {
    DebuggedRun run;
    // Quoted for paths with spaces, and kept in a mutable string because CreateProcessW may write
    // to its command line.
    std::wstring command = L"\"" + std::wstring(host.begin(), host.end()) + L"\" --version";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << host << " (" << GetLastError() << ")";
        return run;
    }
    uintptr_t base = 0;
    uint8_t original = 0;
    for (bool exited = false; !exited;) {
        DEBUG_EVENT event = {};
        // The limit is for each event, not for the whole run.
        if (!WaitForDebugEvent(&event, 120000)) {
            ADD_FAILURE() << "the host sent no debug event in 120 s";
            TerminateProcess(process.hProcess, 1);
            break;
        }
        DWORD status = DBG_CONTINUE;
        void* const breakpoint = reinterpret_cast<void*>(base + mainAddress);
        switch (event.dwDebugEventCode) {
            // This event comes before the host has run any code, so the breakpoint is in place
            // ahead of its start-up. Only now is the load address known, to which the relative
            // addresses are added.
            case CREATE_PROCESS_DEBUG_EVENT: {
                base = reinterpret_cast<uintptr_t>(event.u.CreateProcessInfo.lpBaseOfImage);
                // The debugger owns the file handles that come with process and DLL events, and
                // has to close them.
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                // 0xCC is the one-byte int3 instruction; the byte it replaces is kept in original.
                const uint8_t trap = 0xCC;
                void* const at = reinterpret_cast<void*>(base + mainAddress);
                EXPECT_TRUE(ReadProcessMemory(process.hProcess, at, &original, 1, nullptr) &&
                            WriteProcessMemory(process.hProcess, at, &trap, 1, nullptr));
                FlushInstructionCache(process.hProcess, at, 1);
                break;
            }
            case LOAD_DLL_DEBUG_EVENT:
                if (!run.reachedMain) run.loaded.push_back(FileNameOf(event.u.LoadDll.hFile));
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The system raises a breakpoint of its own while the process starts, so the
                // address tells main's apart.
                if (event.u.Exception.ExceptionRecord.ExceptionAddress == breakpoint && !run.reachedMain) {
                    run.reachedMain = true;
                    EXPECT_TRUE(ReadProcessMemory(process.hProcess,
                                                  reinterpret_cast<const void*>(base + canaryAddress), &run.canary,
                                                  sizeof run.canary, nullptr));
                    // Put main's first byte back and run it from there.
                    WriteProcessMemory(process.hProcess, breakpoint, &original, 1, nullptr);
                    FlushInstructionCache(process.hProcess, breakpoint, 1);
                    // After int3, Eip points one byte past it: for a breakpoint at 0x401500 it is
                    // 0x401501. Unless it is set back, the host would resume inside main's first
                    // instruction.
                    CONTEXT context = {};
                    context.ContextFlags = CONTEXT_CONTROL;
                    GetThreadContext(process.hThread, &context);
                    context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(breakpoint));
                    SetThreadContext(process.hThread, &context);
                } else if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    status = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                exited = true;
                break;
        }
        // The host stays suspended until this call, so memory and registers are read and changed
        // before it. The exit event is continued too, before the loop ends.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

TEST(StackGuard, TheHostSeedsItsCanaryBeforeMainWithoutACryptoDll) {
    const std::string host = WindowsPathFromEnvironment("QUARVELTON_HOST");
    const uint32_t canary = SymbolAddress(DebugImageOf(host), kCanary);
    const uint32_t main = SymbolAddress(DebugImageOf(host), "_main");
    ASSERT_NE(canary, 0u) << DebugImageOf(host) << " has no " << kCanary;
    ASSERT_NE(main, 0u) << DebugImageOf(host) << " has no main";
    std::vector<uint32_t> canaries;
    for (int start = 0; start < 4; ++start) {
        const DebuggedRun run = RunToMain(host, canary, main);
        // Stops here because a run that never got to main leaves canary at 0, which ExpectSeeded
        // could take for a seeded value.
        ASSERT_TRUE(run.reachedMain) << "the host ended before main";
        canaries.push_back(run.canary);
        for (const std::wstring& dll : run.loaded) {
            for (const wchar_t* crypto : {L"bcrypt.dll", L"crypt32.dll", L"rsaenh.dll", L"cryptbase.dll"}) {
                // Compares the text, not the pointers, since one side is a std::wstring.
                EXPECT_NE(dll, crypto) << "the host loads a crypto DLL before main";
            }
        }
    }
    ExpectSeeded(canaries);
}

}  // namespace
