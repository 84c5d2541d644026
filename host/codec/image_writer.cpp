#include "host/codec/image_writer.h"

#include "host/system/text.h"

// The encoder options the format table asks for, by the platform's values.
static_assert(WICJpegYCrCbSubsampling444 == 3 && WICTiffCompressionZIP == 6);

namespace {

GUID ContainerOf(const FormatInfo& format) {
    const ContainerId& id = format.container;
    GUID guid{id.data1, id.data2, id.data3, {}};
    memcpy(guid.Data4, id.data4, sizeof guid.Data4);
    return guid;
}

// The format table's encoder options (JPEG at kJpegQuality with full
// chroma, TIFF with Deflate).
void SetEncoderOptions(const FormatInfo& format, IPropertyBag2* options) {
    if (options == nullptr) return;
    for (const EncoderOption& option : format.options) {
        if (option.kind == OptionKind::None) continue;
        PROPBAG2 name{};
        name.pstrName = const_cast<LPOLESTR>(option.name);
        VARIANT value;
        VariantInit(&value);
        if (option.kind == OptionKind::Flag) {
            value.vt = VT_BOOL;
            value.boolVal = option.value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (option.kind == OptionKind::Byte) {
            value.vt = VT_UI1;
            value.bVal = static_cast<BYTE>(option.value);
        } else {
            value.vt = VT_R4;
            value.fltVal = option.value;
        }
        options->Write(1, &name, &value);  // an encoder that does not know an option keeps its default
    }
}

}  // namespace

// Sets the frame to 8-bit indices into `palette` when the encoder takes them.
bool ImageWriter::UsePalette(IWICImagingFactory* factory, const Palette& palette, const std::wstring& what,
                             std::wstring* error) {
    WICPixelFormatGUID pixels = GUID_WICPixelFormat8bppIndexed;
    if (CallFailed(frame_->SetPixelFormat(&pixels), what, error)) return false;
    if (!IsEqualGUID(pixels, GUID_WICPixelFormat8bppIndexed)) return true;  // then as colours
    // WICColor is 0xAARRGGBB, the order the palette's colours are in.
    std::vector<WICColor> colours(palette.colours().begin(), palette.colours().end());
    Com<IWICPalette> table;
    if (CallFailed(factory->CreatePalette(table.out()), what, error) ||
        CallFailed(table->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())), what, error) ||
        CallFailed(frame_->SetPalette(table.get()), what, error)) {
        return false;
    }
    palette_ = &palette;
    bytesPerPixel_ = 1;
    return true;
}

bool ImageWriter::Create(IWICImagingFactory* factory, IStream* stream, const std::wstring& name,
                         const FormatInfo& format, int32_t width, int32_t height, bool alpha, std::wstring* error,
                         const Palette* palette) {
    width_ = width;
    const std::wstring what = L"cannot write " + name;
    if (CallFailed(factory->CreateEncoder(ContainerOf(format), nullptr, encoder_.out()), what, error) ||
        CallFailed(encoder_->Initialize(stream, WICBitmapEncoderNoCache), what, error)) {
        return false;
    }
    Com<IPropertyBag2> options;
    if (CallFailed(encoder_->CreateNewFrame(frame_.out(), options.out()), what, error)) return false;
    SetEncoderOptions(format, options.get());
    if (CallFailed(frame_->Initialize(options.get()), what, error) ||
        CallFailed(frame_->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), what, error)) {
        return false;
    }
    if (palette != nullptr && MayWriteIndexed(format, alpha) && !palette->colours().empty()) {
        if (!UsePalette(factory, *palette, what, error)) return false;
        if (palette_ != nullptr) {
            row_.assign(static_cast<size_t>(width), 0);
            return true;
        }
    }
    WICPixelFormatGUID pixels = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    if (CallFailed(frame_->SetPixelFormat(&pixels), what, error)) return false;
    // The encoder says what it takes instead when it cannot take that.
    if (IsEqualGUID(pixels, GUID_WICPixelFormat32bppBGRA)) {
        bytesPerPixel_ = 4;
        keepsAlpha = alpha;  // else every alpha is written as 255
    } else if (IsEqualGUID(pixels, GUID_WICPixelFormat32bppBGR)) {
        bytesPerPixel_ = 4;
    } else if (IsEqualGUID(pixels, GUID_WICPixelFormat24bppBGR)) {
        bytesPerPixel_ = 3;
    } else {
        *error = what + L": its encoder takes no 24 or 32-bit colour rows";
        return false;
    }
    row_.assign(static_cast<size_t>(width) * bytesPerPixel_, 0xFF);
    return true;
}

bool ImageWriter::SetResolution(double dpiX, double dpiY, std::wstring* error) {
    if (dpiX <= 0 || dpiY <= 0) return true;
    // To a hundredth of a dot: a PNG's 11811 dots a metre is 299.9994 dpi,
    // which an encoder that truncates would write as 299.
    const auto hundredths = [](double dpi) { return static_cast<double>(static_cast<int64_t>(dpi * 100 + 0.5)) / 100; };
    return !CallFailed(frame_->SetResolution(hundredths(dpiX), hundredths(dpiY)), L"cannot set the resolution", error);
}

bool ImageWriter::WriteRow(const uint8_t* pixels, std::wstring* error) {
    const uint8_t* rowPixels = pixels;
    if (palette_ != nullptr) {
        for (int32_t x = 0; x < width_; ++x, pixels += kRowBytesPerPixel) row_[x] = palette_->IndexOf(ColourAt(pixels));
        rowPixels = row_.data();
    } else if (!keepsAlpha) {
        // Into the encoder's own layout; a pad or alpha byte stays 255.
        uint8_t* to = row_.data();
        for (int32_t x = 0; x < width_; ++x, pixels += kRowBytesPerPixel, to += bytesPerPixel_) {
            to[0] = pixels[0];
            to[1] = pixels[1];
            to[2] = pixels[2];
        }
        rowPixels = row_.data();
    }
    const UINT stride = static_cast<UINT>(width_) * bytesPerPixel_;
    return !CallFailed(frame_->WritePixels(1, stride, stride, const_cast<BYTE*>(rowPixels)), L"cannot encode a row",
                   error);
}

bool ImageWriter::Finish(std::wstring* error) {
    return !CallFailed(frame_->Commit(), L"cannot finish the image", error) &&
           !CallFailed(encoder_->Commit(), L"cannot finish the image", error);
}

void ImageWriter::Close() {
    frame_.Reset();
    encoder_.Reset();
}
