// The host's commands and options, in one table each: what an option is
// called, what value it takes and within which range, its default, the
// commands it applies to and its line of help. Parsing, validation, the
// usage lines and --help all ask these tables.
#ifndef QUARVELTON_HOST_CLI_OPTION_TABLE_H
#define QUARVELTON_HOST_CLI_OPTION_TABLE_H

#include <stdint.h>

#include <string>

// The forms a command line takes; an option names those it applies to.
enum Form : unsigned {
    kRunOne = 1u << 0,    // run IN OUT
    kRunBatch = 1u << 1,  // run IN... --out-dir DIR
    kOptions = 1u << 2,   // options
    kTitle = 1u << 3,     // title
};
constexpr unsigned kRunForms = kRunOne | kRunBatch;

struct FormInfo {
    unsigned form;
    const wchar_t* command;
    const wchar_t* operands;  // as the usage line shows them
    size_t leastFiles, mostFiles;
};

inline constexpr FormInfo kForms[] = {
    {kRunOne, L"run", L"IN OUT", 2, 2},
    {kRunBatch, L"run", L"IN... --out-dir DIR", 1, SIZE_MAX},
    {kOptions, L"options", L"", 0, 0},
    {kTitle, L"title", L"", 0, 0},
};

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
    Memory,
    MaxPixels,
    Dir,
    Module,
    Raw,
    Count
};
constexpr size_t kOptionCount = static_cast<size_t>(OptionId::Count);

enum class ValueKind { Flag, Number, Text, Mode, NameTemplate };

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
