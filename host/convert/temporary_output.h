// An output written where the user cannot see it half done: a new file
// beside OUT (OUT.partial, or OUT.partial-N when another run is writing that
// one), put in OUT's place in one rename when complete, and removed when the
// run fails or stops before that. One left by a run that was killed, which
// no process holds open any more, is removed by the next run over OUT, so
// at most one is ever left; a file of that name that is not an image of
// OUT's format (not ours) is never touched.
#ifndef QUARVELTON_HOST_TEMPORARY_OUTPUT_H
#define QUARVELTON_HOST_TEMPORARY_OUTPUT_H

#include <functional>
#include <string>

#include "host/format/image_format.h"

class TemporaryOutput {
   public:
    TemporaryOutput(std::wstring out, const FormatInfo& format) : out_(std::move(out)), format_(&format) {}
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
    // Removes `path` when it is a temporary of ours that nothing has open.
    bool RemoveIfStale(const std::wstring& path) const;

    std::wstring out_, path_;
    const FormatInfo* format_;  // OUT's
};

// Whether the disk that holds `path` has no room left (under a megabyte):
// the codecs report a full disk as a bare failure.
bool DiskIsFull(const std::wstring& path);

#endif
