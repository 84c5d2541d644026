// The host's commands and options, in one table each: what an option is
// called, what value it takes and within which range, its default, the
// commands it applies to and its line of help. Parsing, validation, the
// usage lines and --help all ask these tables.
#ifndef QUARVELTON_HOST_CLI_OPTION_TABLE_H
#define QUARVELTON_HOST_CLI_OPTION_TABLE_H

#include <stdint.h>

#include <string>

// The host's commands: what each is called, how else it may be typed, how
// it runs, and its line of help. --help and --version are commands too:
// `quarvelton-host --help` takes nothing else.
enum class CommandId { Run, Options, Title, Help, Version };

struct CommandInfo {
    CommandId id;
    const wchar_t* name;        // as typed: "run", "--help"
    const wchar_t* aliases[2];  // its other spellings, or nulls
    // Decodes and encodes on worker threads (an image decoded on one thread
    // is filtered on the main one and encoded on another), and stops on Ctrl-C.
    bool workers;
    bool anywhere;     // also taken among another command's options, before --
    const wchar_t* help;
};

inline constexpr CommandInfo kCommands[] = {
    {CommandId::Run, L"run", {}, true, false, L"filters IN into OUT, or each IN into DIR, with the module."},
    {CommandId::Options, L"options", {}, false, false,
     L"opens the module's options dialog, which saves the mode chosen with OK."},
    {CommandId::Title, L"title", {}, false, false,
     L"prints the module's title; --raw prints its code page 932 bytes as they are."},
    {CommandId::Help, L"--help", {L"-h", L"help"}, false, true, L"prints this help."},
    {CommandId::Version, L"--version", {}, false, false, L"prints the host's name and version."},
};

// The command typed as `name` (or one of its other spellings); null for none.
const CommandInfo* CommandNamed(const std::wstring& name);

// The forms a command line takes; an option names those it applies to.
enum Form : unsigned {
    kRunOne = 1u << 0,    // run IN OUT
    kRunBatch = 1u << 1,  // run IN... --out-dir DIR
    kOptions = 1u << 2,   // options
    kTitle = 1u << 3,     // title
    kHelp = 1u << 4,      // --help
    kVersion = 1u << 5,   // --version
};
constexpr unsigned kRunForms = kRunOne | kRunBatch;

struct FormInfo {
    unsigned form;
    CommandId command;
    const wchar_t* operands;  // as the usage line shows them
    size_t leastFiles, mostFiles;
};

inline constexpr FormInfo kForms[] = {
    {kRunOne, CommandId::Run, L"IN OUT", 2, 2},
    {kRunBatch, CommandId::Run, L"IN... --out-dir DIR", 1, SIZE_MAX},
    {kOptions, CommandId::Options, L"", 0, 0},
    {kTitle, CommandId::Title, L"", 0, 0},
    {kHelp, CommandId::Help, L"", 0, 0},
    {kVersion, CommandId::Version, L"", 0, 0},
};

const CommandInfo& InfoOf(CommandId id);

enum class OptionId {
    Mode,
    OutDir,
    Name,
    Recursive,
    Quiet,
    Verbose,
    Overwrite,
    SkipExisting,
    Jobs,
    PngLevel,
    Memory,
    MaxPixels,
    Dir,
    Module,
    Raw,
    EndOfOptions,
    Count
};
constexpr size_t kOptionCount = static_cast<size_t>(OptionId::Count);

// End: the option that ends the options (--); every argument after it is a file.
enum class ValueKind { Flag, Number, Text, Mode, NameTemplate, End };

// The largest budget --memory sets: what a 32-bit process can surely hold
// beside the platform decoder's own copy of an image and the codecs, in the
// 2 GiB of address space 32-bit Windows gives it. More counts as this.
constexpr uint64_t kMostMemoryMiB = 1024;

struct OptionInfo {
    OptionId id;
    const wchar_t* name;   // "--jobs"
    ValueKind kind;
    const wchar_t* value;  // its placeholder in the usage and the help ("N"); null for a flag
    uint64_t low, high;    // a number's range
    uint64_t fallback;     // a number's default
    uint64_t cap;          // a number above this counts as this (0: none)
    const wchar_t* unit;   // of a number, for the line that refuses one ("MiB"); null for none
    unsigned forms;        // the forms it applies to
    // Its help, wrapped to the console's width where it is shown; {default},
    // {most}, {cap} and {square} stand for the default, the range's top, the
    // cap and the default as a square's sides. Null: not in the option list.
    const wchar_t* help;
};

extern const OptionInfo kOptionTable[kOptionCount];

// Two options that do not go together, and why: a run cannot do both. One
// that scripts written before the pair was checked may hold is taken, with
// a warning that says which one goes unused, rather than refused.
struct OptionConflict {
    OptionId first, second;
    const wchar_t* why;
    bool refused;
};

extern const OptionConflict kOptionConflicts[3];

const OptionInfo& InfoOf(OptionId id);

#endif
