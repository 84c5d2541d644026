// An output written where the user cannot see it half done: a new file
// beside OUT (OUT.partial, or OUT.partial-N when that name is taken, so never
// a file that is not ours), put in OUT's place in one rename when complete,
// and removed when the run fails or stops before that.
#ifndef QUARVELTON_HOST_TEMPORARY_OUTPUT_H
#define QUARVELTON_HOST_TEMPORARY_OUTPUT_H

#include <functional>
#include <string>

class TemporaryOutput {
   public:
    explicit TemporaryOutput(std::wstring out) : out_(std::move(out)) {}
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput() { Discard(); }

    // Makes the file with `create(path, error)`, which must fail when `path`
    // exists. False, with the reason in *error (naming OUT), when no name
    // beside OUT can be had.
    bool Create(const std::function<bool(const std::wstring& path, std::wstring* error)>& create,
                std::wstring* error);

    // Puts the complete file in OUT's place: over the file there when
    // `replaces` (keeping its attributes, and on Windows its access list;
    // under Wine in one rename), else only where OUT still does not exist.
    // The caller has let go of the file.
    bool Commit(bool replaces, std::wstring* error);

    // Removes the file unless it was committed; the caller has let go of it.
    void Discard();

    // `text` with every mention of the temporary file made one of OUT, the
    // file the user asked for.
    std::wstring Mention(std::wstring text) const;

    const std::wstring& path() const { return path_; }  // in the form the file API takes at any length

   private:
    std::wstring out_, path_;
};

// Whether the disk that holds `path` has no room left (under a megabyte):
// the codecs report a full disk as a bare failure.
bool DiskIsFull(const std::wstring& path);

#endif
