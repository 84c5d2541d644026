// The file system the plan asks of, on a POSIX system: what the native
// build and its tests run the plan over, and where a converter for another
// platform would start. Names are UTF-8 bytes on the disk; a backslash in a
// name the plan made ("sub\\") is a separator, as on Windows.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>

#include "host/format/byte_source.h"
#include "host/system/file_identity.h"
#include "host/system/file_system.h"
#include "host/system/path_names.h"
#include "host/system/paths.h"
#include "host/system/text.h"

namespace {

// Appends one code point as one to four bytes, the lead byte telling how many follow. For example
// 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(uint32_t code, std::string* bytes) {
    if (code < 0x80) {
        *bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        *bytes += static_cast<char>(0xC0 | code >> 6);
        *bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *bytes += static_cast<char>(0xE0 | code >> 12);
        *bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *bytes += static_cast<char>(0xF0 | code >> 18);
        *bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The path as this system names it: UTF-8, with / for \.
std::string NativePath(const std::wstring& path) {
    std::string bytes;
    // Each wide character is taken as a whole code point; surrogate pairs are not joined here.
    for (const wchar_t ch : path) AppendUtf8(ch == L'\\' ? L'/' : static_cast<uint32_t>(ch), &bytes);
    return bytes;
}

std::wstring FromNative(const std::string& name) {
    std::wstring wide;
    // A name on the disk can be any bytes. One that is not UTF-8 is widened byte by byte, so that
    // it can still be listed; the assignment also replaces what the failed conversion had already
    // put in `wide`.
    if (!WidenUtf8Strictly(name, &wide)) wide.assign(name.begin(), name.end());
    return wide;
}

// An input read by offset, which owns its descriptor from construction to destruction. A failed
// open raises nothing: callers ask Open() before they use the file.
class PosixFile : public ByteSource {
   public:
    explicit PosixFile(const std::string& path) : descriptor_(open(path.c_str(), O_RDONLY)) {
        struct stat facts;
        // The size is taken once, at opening, and stays 0 when it cannot be read; Read passes it
        // to BytesLeft as its bound.
        if (descriptor_ >= 0 && fstat(descriptor_, &facts) == 0) size_ = static_cast<uint64_t>(facts.st_size);
    }
    ~PosixFile() override {
        if (descriptor_ >= 0) close(descriptor_);
    }
    // A copy would close the same descriptor a second time.
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool Open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    uint64_t Size() const override { return size_; }
    std::string Read(uint64_t offset, uint32_t count) const override {
        count = BytesLeft(size_, offset, count);
        std::string bytes(count, '\0');
        size_t done = 0;
        while (done < count) {
            // pread takes its own offset and leaves the descriptor's position alone, so reads do
            // not depend on each other's order. It may return fewer bytes than asked, hence the
            // loop.
            const ssize_t got = pread(descriptor_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        // After an error or an early end of the file, the string holds just the bytes that came;
        // the caller sees the failure as a short result.
        bytes.resize(done);
        return bytes;
    }

   private:
    int descriptor_;
    uint64_t size_ = 0;
};

FileIdentity IdentityFrom(const struct stat& facts) {
    const uint64_t inode = static_cast<uint64_t>(facts.st_ino);
    // The inode is split into its high and low 32 bits: 0x100000002 becomes 1 and 2. The device
    // number is kept to 32 bits.
    return {static_cast<uint32_t>(facts.st_dev), static_cast<uint32_t>(inode >> 32), static_cast<uint32_t>(inode)};
}

// Names compared as Explorer compares them: case ignored, a run of digits by its value.
bool NaturallyBefore(const std::wstring& a, const std::wstring& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Digits are compared as numbers only where both names have a run of them at this point;
        // otherwise the characters decide.
        if (iswdigit(a[i]) && iswdigit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && iswdigit(a[endA])) ++endA;
            while (endB < b.size() && iswdigit(b[endB])) ++endB;
            std::wstring digitsA = a.substr(i, endA - i), digitsB = b.substr(j, endB - j);
            // Leading zeros do not count, so "007" and "7" are equal here. A run of zeros only
            // becomes empty, which sorts before every other number.
            digitsA.erase(0, std::min(digitsA.find_first_not_of(L'0'), digitsA.size()));
            digitsB.erase(0, std::min(digitsB.find_first_not_of(L'0'), digitsB.size()));
            // Without leading zeros the longer run is the larger number, at any length and with no
            // overflow: "img2" comes before "img10" because 1 digit is fewer than 2.
            if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size();
            if (digitsA != digitsB) return digitsA < digitsB;
            i = endA;
            j = endB;
            continue;
        }
        const wint_t x = towupper(a[i]), y = towupper(b[j]);
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // One name has run out, and the one with less left comes first. Names equal so far with
    // nothing left give false both ways, as std::sort requires of equal elements.
    return a.size() - i < b.size() - j;
}

}  // namespace

// No prefix is needed for long names here, so callers get the path unchanged.
std::wstring LongPath(const std::wstring& path) { return path; }

bool IsFolder(const std::wstring& path) {
    struct stat facts;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(NativePath(path).c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool IdentityOf(const std::wstring& path, FileIdentity* identity) {
    struct stat facts;
    // On failure *identity is left as it was.
    if (stat(NativePath(path).c_str(), &facts) != 0) return false;
    *identity = IdentityFrom(facts);
    return true;
}

std::vector<FolderEntry> MatchingEntries(const std::wstring& pattern) {
    std::vector<FolderEntry> entries;
    const std::wstring folder = FolderOf(pattern), last = FileNameOf(pattern);
    // A pattern without a folder part lists the current folder. One that cannot be opened gives an
    // empty list, the same as no match.
    DIR* listing = opendir(folder.empty() ? "." : NativePath(folder).c_str());
    if (listing == nullptr) return entries;
    const std::string wanted = NativePath(last);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // The pattern is matched here, without regard to case, since readdir returns every name;
        // the folder's entries for itself and its parent are left out even when the pattern fits
        // them.
        if (name == "." || name == ".." || fnmatch(wanted.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        // readdir gives bare names, so the folder is put back in front before asking about the
        // entry.
        entries.push_back({FromNative(name), IsFolder(folder + FromNative(name))});
    }
    closedir(listing);
    // readdir promises no order; sorting makes the result follow the names.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return NaturallyBefore(a.name, b.name); });
    return entries;
}

PathFacts FactsOfPath(const std::wstring& path) {
    PathFacts facts;
    struct stat found;
    const std::string native = NativePath(path);
    if (stat(native.c_str(), &found) != 0) return facts;
    facts.exists = true;
    facts.folder = S_ISDIR(found.st_mode);
    // Read-only means that nobody has a write bit: mode 0444 is, 0644 is not. Whether this user
    // may write is not asked.
    facts.readOnly = (found.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    facts.identity = IdentityFrom(found);
    facts.identified = true;
    return facts;
}

bool ReadSmallFile(const std::wstring& path, std::string* bytes, std::wstring* reason) {
    const PosixFile file(NativePath(path));
    if (!file.Open()) {
        *reason = FromNative(strerror(errno));
        return false;
    }
    *bytes = WholeSmallFile(file);
    return true;
}

InputHeader ReadInputHeader(const std::wstring& path) {
    const PosixFile file(NativePath(path));
    struct stat facts;
    if (!file.Open() || fstat(file.descriptor(), &facts) != 0) return {};
    // The identity and the header come from the same open descriptor, so they describe one file
    // even if the name is given to another in between.
    return HeaderOfOpenedInput(file, IdentityFrom(facts));
}

std::wstring ComparedName(const std::wstring& name) {
    std::wstring text = name;
    // Folds case one character at a time with towupper, as NaturallyBefore does, so the length
    // never changes.
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(towupper(ch));
    return text;
}

bool WidenUtf8Strictly(const std::string& text, std::wstring* wide) {
    wide->clear();
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The lead byte's top bits give the length; a continuation byte or any other value in this
        // place gives 0 and fails.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return false;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[at + k]);
            if ((next >> 6) != 2) return false;
            code = code << 6 | (next & 0x3F);
        }
        // The least code point each length may carry, indexed by length. It refuses overlong
        // forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        *wide += static_cast<wchar_t>(code);
        at += length;
    }
    return true;
}

// No system code page here: text that is not UTF-8 is no text.
bool WidenAnsiStrictly(const std::string&, std::wstring*) { return false; }
