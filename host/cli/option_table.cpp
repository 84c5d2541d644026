/*
 * Defines the option table and the pairs of options that conflict, and looks up commands and
 * options. Lookup by id is plain indexing, so a row's place in its table must equal its id's
 * number; two compile-time checks hold the tables to that. A command typed by the user is instead
 * searched for by name and aliases. The tables are constant and last as long as the program, so
 * the references and pointers handed out stay valid and are not to be freed.
 */
#include "host/cli/option_table.h"

#include "resources/version.h"

namespace {

// More workers than this gain nothing and cost a 32-bit process its address space.
constexpr uint64_t kMostJobs = 64;

// The largest image a run takes unless --max-pixels says otherwise: 2^28
// pixels (16384 x 16384), about 1 GiB as 32-bit pixels.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// Enough for the six views of a 4096 x 4096 image, or many photos in flight.
constexpr uint64_t kDefaultMemoryMiB = 512;

}  // namespace

// After the placeholder come low, high, default and cap. --memory accepts any number from 1 up,
// but 5000 counts as 1024, its cap; --jobs has no cap, so its top of 64 is the end of its range. A
// default of 0 there is no number of workers, which is why its help describes the default in words
// and does not use {default}. The header's extern declaration gives this array external linkage,
// which constexpr alone would not; constexpr lets the checks below read it.
constexpr OptionInfo kOptionTable[kOptionCount] = {
    {OptionId::Mode, L"--mode", ValueKind::Mode, L"MODE", 0, 0, 0, 0, nullptr, kRunForms, nullptr},
    {OptionId::OutDir, L"--out-dir", ValueKind::Text, L"DIR", 0, 0, 0, 0, nullptr, kRunBatch,
     L"writes each IN to DIR as NAME.EXT: the input's format where it can be "
     L"written, PNG otherwise. A file that fails is reported and the others go "
     L"on. IN may be a pattern (*.png, photo?.jpg), expanded and sorted here; "
     L"@LIST, a text file of one path a line (UTF-8, UTF-16 with its byte-order "
     L"mark, or the system's code page); or a folder, for the images in it "
     L"(never DIR itself). Other files a folder or a pattern holds are skipped."},
    {OptionId::Name, L"--name", ValueKind::NameTemplate, L"TEMPLATE", 0, 0, 0, 0, nullptr, kRunBatch,
     L"names each output in DIR by TEMPLATE, in which {stem} is the input's name "
     L"without its extension and {ext} its extension (default {stem}); the "
     L"output's own extension follows. --name {stem}-{ext} keeps p.png and p.gif "
     L"apart."},
    {OptionId::Recursive, L"--recursive", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunBatch,
     L"takes the folders below a folder IN (or one a pattern matches) too, into "
     L"the same subfolders of DIR; a folder reached twice (through a link) is "
     L"taken once."},
    {OptionId::Quiet, L"--quiet", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"prints failures only: no \"wrote\" lines, no warnings, no progress. (On a "
     L"console a run shows its progress on one line.)"},
    {OptionId::Verbose, L"--verbose", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"also names the text and time chunks among what an output does not carry "
     L"over; what changes how the image looks is always named."},
    {OptionId::Overwrite, L"--overwrite", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"lets a batch (--out-dir, --mode all) replace files that exist; without "
     L"it a batch replaces none. run IN OUT replaces an existing OUT, never a "
     L"read-only one."},
    {OptionId::SkipExisting, L"--skip-existing", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"leaves each output that exists as it is and writes the others: run a "
     L"stopped batch again with it to finish it. An output is renamed into "
     L"place only when complete, so one that exists is whole."},
    {OptionId::Jobs, L"--jobs", ValueKind::Number, L"N", 1, kMostJobs, 0, 0, nullptr, kRunForms,
     L"decodes and encodes N files at once on worker threads (default: one a "
     L"logical processor, at most {most}). The module is called on one thread, "
     L"one pass at a time; outputs and lines are the same whatever N is."},
    {OptionId::PngLevel, L"--png-level", ValueKind::Number, L"N", 0, 9, 6, 0, nullptr, kRunForms,
     L"compresses PNG outputs at zlib's level N, 0 (none) to 9 (smallest, "
     L"slowest; default {default}); the pixels are the same at every level. A "
     L"PNG's rows are compressed in bands on up to --jobs threads (at most 8) "
     L"at once, and its bytes are the same whatever --jobs is."},
    {OptionId::Memory, L"--memory", ValueKind::Number, L"MIB", 1, UINT64_MAX, kDefaultMemoryMiB, kMostMemoryMiB,
     L"MiB", kRunForms,
     L"the pixels held at once, decoded and filtered (default {default}, at "
     L"most {cap}, all a 32-bit process can surely hold; more counts as {cap}). "
     L"A file is started only when its pixels fit beside those held; one larger "
     L"than this is converted alone, row by row as it is encoded."},
    {OptionId::MaxPixels, L"--max-pixels", ValueKind::Number, L"N", 1, UINT64_MAX, kDefaultMaxPixels, 0, nullptr,
     kRunForms, L"refuses images of more than N pixels (default {default}, {square})."},
    {OptionId::Dir, L"--dir", ValueKind::Text, L"DIR", 0, 0, 0, 0, nullptr, kRunForms | kOptions,
     L"the settings directory the module keeps its mode in "
     L"(default: " QUARVELTON_HOST_SETTINGS_FOLDER " beside this program)."},
    {OptionId::Module, L"--module", ValueKind::Text, L"DLL", 0, 0, 0, 0, nullptr, kRunForms | kOptions | kTitle,
     L"the filter module (default: " QUARVELTON_MODULE_FILE_NAME " beside this program)."},
    {OptionId::Raw, L"--raw", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kTitle, nullptr},
    {OptionId::EndOfOptions, L"--", ValueKind::End, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"ends the options: every argument after it is a file, one whose name "
     L"begins with - too."},
};

// A pair marked true cannot be run; one marked false is taken with a warning, as with --dir beside
// --mode. The text says why, for the user to read. The length 3 is also in the header's
// declaration, so a further pair means changing both.
const OptionConflict kOptionConflicts[3] = {
    {OptionId::Overwrite, OptionId::SkipExisting, L"an existing output is either replaced or left", true},
    {OptionId::Quiet, OptionId::Verbose, L"one says less, the other more", true},
    {OptionId::Dir, OptionId::Mode,
     L"--dir is not read: a run with --mode keeps its mode in a settings folder of its own", false},
};

namespace {

// Runs at compile time only. A new option needs its id before Count and its row at the same place.
// If the row is forgotten, the array's last element is zeroed, its id reads as Mode, and the check
// fails.
constexpr bool RowsInTheirIdsOrder() {
    for (size_t i = 0; i < kOptionCount; ++i) {
        if (static_cast<size_t>(kOptionTable[i].id) != i) return false;
    }
    return true;
}
// Without this, a row out of place would compile, and InfoOf would give one option the range,
// default and help of another.
static_assert(RowsInTheirIdsOrder(), "each option's row sits at its id");

// The command array takes its length from its rows, unlike the option table, so this check covers
// the rows present. A new id at the end of CommandId must get its row in the same change.
constexpr bool CommandsInTheirIdsOrder() {
    for (size_t i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i) {
        if (static_cast<size_t>(kCommands[i].id) != i) return false;
    }
    return true;
}
static_assert(CommandsInTheirIdsOrder(), "each command's row sits at its id");

}  // namespace

// `id` must name a real option: Count is one past the last row, and no check is made here.
const OptionInfo& InfoOf(OptionId id) { return kOptionTable[static_cast<size_t>(id)]; }

// CommandId::Help has the number 3 and its row is the fourth, so index 3 finds it.
const CommandInfo& InfoOf(CommandId id) { return kCommands[static_cast<size_t>(id)]; }

// Names are compared exactly, so "RUN" finds nothing. "-h" and "help" both lead to the row of
// --help, and a caller then sees only that row, not which spelling was typed.
const CommandInfo* CommandNamed(const std::wstring& name) {
    for (const CommandInfo& command : kCommands) {
        if (name == command.name) return &command;
        for (const wchar_t* alias : command.aliases) {
            // An unused alias is null, and comparing a string with a null pointer is undefined, so
            // the null test has to come first.
            if (alias != nullptr && name == alias) return &command;
        }
    }
    // Null tells the caller that the word is no command; it must be tested before use.
    return nullptr;
}
