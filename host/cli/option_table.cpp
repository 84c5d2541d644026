#include "host/cli/option_table.h"

namespace {

// More workers than this gain nothing and cost a 32-bit process its address space.
constexpr uint64_t kMostJobs = 64;

// The largest image a run takes unless --max-pixels says otherwise: 2^28
// pixels (16384 x 16384), about 1 GiB as 32-bit pixels.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// Enough for the six views of a 4096 x 4096 image, or many photos in flight.
constexpr uint64_t kDefaultMemoryMiB = 512;

}  // namespace

constexpr OptionInfo kOptionTable[kOptionCount] = {
    {OptionId::Mode, L"--mode", ValueKind::Mode, L"MODE", 0, 0, 0, 0, nullptr, kRunForms, nullptr},
    {OptionId::OutDir, L"--out-dir", ValueKind::Text, L"DIR", 0, 0, 0, 0, nullptr, kRunBatch,
     L"writes each IN to DIR as NAME.EXT: the input's format where it can be\n"
     L"written, PNG otherwise. A file that fails is reported and the others go on.\n"
     L"IN may be a pattern (*.png, photo?.jpg), expanded and sorted here; @LIST,\n"
     L"a text file of one path a line (UTF-8, UTF-16 with its byte-order mark, or\n"
     L"the system's code page);\n"
     L"or a folder, for the images in it (never DIR itself)."},
    {OptionId::Recursive, L"--recursive", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunBatch,
     L"takes the folders below a folder IN too, into the same subfolders of DIR;\n"
     L"a folder reached twice (through a link) is taken once."},
    {OptionId::Quiet, L"--quiet", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"prints no \"wrote\" lines and no progress; failures and warnings still go\n"
     L"to stderr. (On a console a run shows its progress on one line.)"},
    {OptionId::Overwrite, L"--overwrite", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kRunForms,
     L"lets a batch (--out-dir, --mode all) replace files that exist; without it\n"
     L"a batch replaces none. run IN OUT replaces an existing OUT, never a read-only one."},
    {OptionId::Jobs, L"--jobs", ValueKind::Number, L"N", 1, kMostJobs, 0, 0, nullptr, kRunForms,
     L"decodes and encodes N files at once on worker threads (default: one a\n"
     L"logical processor, at most {most}). The module is called on one thread, one\n"
     L"pass at a time; outputs and lines are the same whatever N is."},
    {OptionId::Memory, L"--memory", ValueKind::Number, L"MIB", 1, UINT64_MAX, kDefaultMemoryMiB, kMostMemoryMiB,
     L"MiB", kRunForms,
     L"the pixels held at once, decoded and filtered (default {default}, at most\n"
     L"{cap}, all a 32-bit process can surely hold; more counts as {cap}). A file is\n"
     L"started only when its pixels fit beside those held; one larger than this\n"
     L"is converted alone, row by row as it is encoded."},
    {OptionId::MaxPixels, L"--max-pixels", ValueKind::Number, L"N", 1, UINT64_MAX, kDefaultMaxPixels, 0, nullptr,
     kRunForms, L"refuses images of more than N pixels (default {default}, 16384 x 16384)."},
    {OptionId::Dir, L"--dir", ValueKind::Text, L"DIR", 0, 0, 0, 0, nullptr, kRunForms | kOptions,
     L"the settings directory the module keeps its mode in\n"
     L"(default: quarvelton-settings beside this program)."},
    {OptionId::Module, L"--module", ValueKind::Text, L"DLL", 0, 0, 0, 0, nullptr, kRunForms | kOptions | kTitle,
     L"the filter module (default: quarvelton.dll beside this program)."},
    {OptionId::Raw, L"--raw", ValueKind::Flag, nullptr, 0, 0, 0, 0, nullptr, kTitle, nullptr},
};

namespace {

constexpr bool RowsInTheirIdsOrder() {
    for (size_t i = 0; i < kOptionCount; ++i) {
        if (static_cast<size_t>(kOptionTable[i].id) != i) return false;
    }
    return true;
}
static_assert(RowsInTheirIdsOrder(), "each option's row sits at its id");

}  // namespace

const OptionInfo& InfoOf(OptionId id) { return kOptionTable[static_cast<size_t>(id)]; }
