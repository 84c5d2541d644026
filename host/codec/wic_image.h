// The platform's own codecs (the Windows Imaging Component) as the reader
// and the writer use them: a COM reference held, the row layout they share,
// and a failed call's line.
#ifndef QUARVELTON_HOST_WIC_IMAGE_H
#define QUARVELTON_HOST_WIC_IMAGE_H

#include <windows.h>
#include <wincodec.h>

#include <stdint.h>

#include <string>
#include <vector>


// Holds one COM reference.
template <typename T>
class Com {
   public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { Reset(); }
    void Reset() {
        if (pointer_ != nullptr) pointer_->Release();
        pointer_ = nullptr;
    }
    T* operator->() const { return pointer_; }
    T* get() const { return pointer_; }
    T** out() {
        Reset();
        return &pointer_;
    }

   private:
    T* pointer_ = nullptr;
};

// True, with "WHAT: the system's reason" in *error, when `result` is a failure.
bool CallFailed(HRESULT result, const std::wstring& what, std::wstring* error);

// Why the codecs could not be started: the Windows Imaging Component,
// which Windows XP SP3 lacks until it is installed, is missing or broken.
std::wstring CodecsUnavailable(HRESULT result);

// Rows carry 4 bytes a pixel: blue, green, red and alpha (255 where the
// image has none). Every decoder's pixels convert to that layout.
constexpr int kRowBytesPerPixel = 4;

#endif
