// An output written where the user cannot see it half done: a new file
// beside OUT (OUT.partial, or OUT.partial-N when another run is writing that
// one), put in OUT's place in one rename when complete, and removed when
// anything fails or the run stops before that. One left by a run that was
// killed, which no process holds open any more, is removed by the next run
// over OUT, so at most one is ever left; a file of that name that is not an
// image of OUT's format (not ours) is never touched.
#ifndef QUARVELTON_HOST_TEMPORARY_OUTPUT_H
#define QUARVELTON_HOST_TEMPORARY_OUTPUT_H

#include <windows.h>

#include <string>

#include "host/format/image_format.h"

class TemporaryOutput {
   public:
    TemporaryOutput(std::wstring out, const FormatInfo& format) : out_(std::move(out)), format_(&format) {}
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput() { Discard(); }

    // Makes the file, new, and holds it open for writing, so that no one
    // else opens it meanwhile. Only a name another run holds moves on to the
    // next; any other failure ends there, so at most one file is ever made.
    // False, with the reason in *error (naming OUT), when none can be had.
    bool Create(std::wstring* error);
    HANDLE handle() const { return handle_; }

    // Lets go of the file, with every byte of it on the disk first when
    // `flush` (before it replaces a file, so that a power cut cannot leave
    // neither). False, with the reason naming OUT, when the system says it
    // may not be whole.
    bool Close(bool flush, std::wstring* error);

    // Puts the complete file in OUT's place: over the file there when
    // `replaces` (keeping its attributes, and on Windows its access list;
    // under Wine in one rename), else only where OUT still does not exist.
    // After Close.
    bool Commit(bool replaces, std::wstring* error);

    // Lets go of the file and removes it, unless it was committed.
    void Discard();

    const std::wstring& path() const { return path_; }  // in the form the file API takes at any length

    // "cannot write OUT: " and the system's message for `code`.
    std::wstring WriteFailure(DWORD code) const;

   private:
    std::wstring out_, path_;
    const FormatInfo* format_;  // OUT's
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Removes the temporaries beside `out` that runs killed while writing it
// left: each one that nothing has open and that is empty or begins as an
// image of `format`. For an output written now, and for one a run leaves as
// it is.
void RemoveStaleTemporaries(const std::wstring& out, const FormatInfo& format);

// Whether the disk that holds `path` has no room left (under a megabyte):
// the codecs report a full disk as a bare failure.
bool DiskIsFull(const std::wstring& path);

#endif
