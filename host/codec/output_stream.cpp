/*
 * Lets an encoder write through COM's IStream while its bytes pass through a splice into a file.
 * Read, Write and Seek share one position, counted in the encoder's own bytes and handed to the
 * splice with each transfer. The file keeps a write's failure, which Write reports and Commit
 * reports again, so an encoder that ignored it still meets it at the end.
 */
#include "host/codec/output_stream.h"

HRESULT OutputStream::QueryInterface(REFIID id, void** object) {
    if (object == nullptr) return E_POINTER;
    // IStream derives from the other two interfaces, so one pointer answers for all three.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) || IsEqualIID(id, IID_IStream)) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG OutputStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG OutputStream::Release() {
    // The count is kept in a local because references_ is gone once the object deletes itself.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT OutputStream::WriteFailure() const {
    const DWORD failure = file_->failure();
    // Either disk-full code becomes the stream's own; another, such as 5 (access denied), is
    // wrapped as 0x80070005.
    if (failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL) return STG_E_MEDIUMFULL;
    return failure == 0 ? S_OK : HRESULT_FROM_WIN32(failure);
}

HRESULT OutputStream::Read(void* into, ULONG count, ULONG* read) {
    const std::string bytes = splice_->Read(*file_, position_, count);
    memcpy(into, bytes.data(), bytes.size());
    position_ += bytes.size();
    if (read != nullptr) *read = static_cast<ULONG>(bytes.size());
    // A short read is S_FALSE, still a success code, so the caller has to look at the count.
    return bytes.size() == count ? S_OK : S_FALSE;
}

HRESULT OutputStream::Write(const void* from, ULONG count, ULONG* written) {
    if (written != nullptr) *written = 0;
    if (!splice_->Write(file_, position_, std::string_view(static_cast<const char*>(from), count))) {
        return WriteFailure();
    }
    // Moves only after the whole write went through; a failed one leaves the position and reports
    // 0 bytes written.
    position_ += count;
    if (written != nullptr) *written = count;
    return S_OK;
}

HRESULT OutputStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) {
        base = static_cast<int64_t>(position_);
    } else if (origin == STREAM_SEEK_END) {
        // The end is measured in encoded bytes, the same terms as position_: with 100 of them, a
        // move of -8 lands on 92.
        base = static_cast<int64_t>(splice_->EncodedSize());
    } else if (origin != STREAM_SEEK_SET) {
        return STG_E_INVALIDFUNCTION;
    }
    // A target before the start is refused with the position unchanged; one past the end is
    // accepted.
    if (base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(base + move.QuadPart);
    if (position != nullptr) position->QuadPart = position_;
    return S_OK;
}

// The file only grows as it is written; an encoder that sets a size first
// writes up to it anyway.
HRESULT OutputStream::SetSize(ULARGE_INTEGER) { return S_OK; }

HRESULT OutputStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }

// Nothing is buffered here: each write went to the file. What failed is said again.
HRESULT OutputStream::Commit(DWORD) { return WriteFailure(); }

HRESULT OutputStream::Revert() { return E_NOTIMPL; }

HRESULT OutputStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT OutputStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT OutputStream::Stat(STATSTG* stat, DWORD) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = splice_->EncodedSize();
    stat->grfMode = STGM_WRITE;
    return S_OK;
}

HRESULT OutputStream::Clone(IStream** copy) {
    if (copy != nullptr) *copy = nullptr;
    return E_NOTIMPL;
}
