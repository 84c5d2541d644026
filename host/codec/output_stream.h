// The stream an encoder writes an output into: the file the host holds
// open, with the container's metadata put in as the bytes pass. Every write
// is checked, and the first that fails is kept, so that an encoder that
// ignores a failed write (some do, on a full disk) cannot finish the file
// as if it were whole.
#ifndef QUARVELTON_HOST_CODEC_OUTPUT_STREAM_H
#define QUARVELTON_HOST_CODEC_OUTPUT_STREAM_H

#include <windows.h>
#include <objidl.h>

#include "host/format/metadata_splice.h"
#include "host/system/file_bytes.h"

class OutputStream : public IStream {
   public:
    // Over `file` and `splice`, which outlive it; one reference, the caller's.
    OutputStream(HandleFile* file, MetadataSplice* splice) : file_(file), splice_(splice) {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    virtual ~OutputStream() = default;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override;
    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override;

   private:
    // The failure of the first write that failed, as a stream reports it.
    HRESULT WriteFailure() const;

    HandleFile* file_;
    MetadataSplice* splice_;
    uint64_t position_ = 0;  // the encoder's
    LONG references_ = 1;
};

#endif
