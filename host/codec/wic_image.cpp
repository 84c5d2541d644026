#include "host/codec/wic_image.h"

#include <iterator>
#include <new>

#include "host/system/file_bytes.h"
#include "host/system/paths.h"
#include "host/system/text.h"

// The encoder options the format table asks for, by the platform's values.
static_assert(WICPngFilterAdaptive == 6 && WICJpegYCrCbSubsampling444 == 3 && WICTiffCompressionZIP == 6);

namespace {

bool Failed(HRESULT result, const std::wstring& what, std::wstring* error) {
    if (SUCCEEDED(result)) return false;
    *error = what + L": " + ResultMessage(result);
    return true;
}

// Why the codecs could not read `path`: in the words of its format where
// its first bytes name one, as the codecs' own failures rarely say more
// than that something failed.
bool Unreadable(HRESULT result, const std::wstring& path, std::wstring* error) {
    if (SUCCEEDED(result)) return false;
    const FormatInfo* format = FormatOfSignature(ReadableFile(path).Read(0, 8));
    wchar_t number[16];
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(result));
    if (format != nullptr) {
        *error = std::wstring(L"a damaged or unsupported ") + format->name + L" file (" + number + L")";
    } else if (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT) {
        *error = L"not a " + NameList(false, L" or ") + L" image";
    } else {
        *error = L"cannot read it: " + ResultMessage(result);
    }
    return true;
}

// The bits of one channel of the format: the bits set in its first
// channel's mask (32bppBGR has 8 a channel and a pad byte; BGR101010 has
// 10), else its bits a pixel over its channels.
UINT BitsPerChannel(IWICPixelFormatInfo2* info) {
    UINT size = 0;
    if (SUCCEEDED(info->GetChannelMask(0, 0, nullptr, &size)) && size > 0) {
        std::vector<BYTE> mask(size);
        if (SUCCEEDED(info->GetChannelMask(0, size, mask.data(), &size))) {
            UINT bits = 0;
            for (BYTE byte : mask) {
                for (; byte != 0; byte &= static_cast<BYTE>(byte - 1)) ++bits;
            }
            if (bits > 0) return bits;
        }
    }
    UINT bits = 0, channels = 0;
    if (SUCCEEDED(info->GetBitsPerPixel(&bits)) && SUCCEEDED(info->GetChannelCount(&channels)) && channels > 0) {
        return bits / channels;
    }
    return 8;
}

bool IsIndexed(const WICPixelFormatGUID& format) {
    return IsEqualGUID(format, GUID_WICPixelFormat1bppIndexed) || IsEqualGUID(format, GUID_WICPixelFormat2bppIndexed) ||
           IsEqualGUID(format, GUID_WICPixelFormat4bppIndexed) || IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed);
}

// Whether a palette image has a colour that is not opaque: a PNG palette or
// grey with tRNS, a GIF's transparent colour.
bool PaletteHasAlpha(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame) {
    Com<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.out()))) return false;
    if (FAILED(frame->CopyPalette(palette.get())) && FAILED(decoder->CopyPalette(palette.get()))) return false;
    BOOL alpha = FALSE;
    return SUCCEEDED(palette->HasAlpha(&alpha)) && alpha != FALSE;
}

// Whether pixels of this format can be other than opaque, and whether they
// have more than 8 bits a channel.
bool FormatHasAlpha(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame,
                    const WICPixelFormatGUID& format, bool* deep) {
    *deep = false;
    if (IsIndexed(format)) return PaletteHasAlpha(factory, decoder, frame);
    Com<IWICComponentInfo> info;
    Com<IWICPixelFormatInfo2> pixelInfo;
    if (FAILED(factory->CreateComponentInfo(format, info.out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(pixelInfo.out())))) {
        return false;
    }
    *deep = BitsPerChannel(pixelInfo.get()) > 8;
    BOOL transparency = FALSE;
    pixelInfo->SupportsTransparency(&transparency);
    return transparency != FALSE;
}

// A 16-bit channel to 8 bits, rounded to the nearest.
inline uint8_t Round16To8(uint16_t value) { return static_cast<uint8_t>((value * 255u + 32767u) / 65535u); }

DeepLayout DeepLayoutOf(const WICPixelFormatGUID& format) {
    if (IsEqualGUID(format, GUID_WICPixelFormat48bppRGB)) return {3, 2, 1, 0, -1};
    if (IsEqualGUID(format, GUID_WICPixelFormat48bppBGR)) return {3, 0, 1, 2, -1};
    if (IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA)) return {4, 2, 1, 0, 3};
    if (IsEqualGUID(format, GUID_WICPixelFormat64bppBGRA)) return {4, 0, 1, 2, 3};
    if (IsEqualGUID(format, GUID_WICPixelFormat16bppGray)) return {1, 0, 0, 0, -1};
    return {0, 0, 0, 0, -1};
}

GUID ContainerOf(const FormatInfo& format) {
    const ContainerId& id = format.container;
    GUID guid{id.data1, id.data2, id.data3, {}};
    memcpy(guid.Data4, id.data4, sizeof guid.Data4);
    return guid;
}

// The format table's encoder options (for speed and size: PNG without
// interlacing and with each row's filter chosen by the encoder, JPEG at
// kJpegQuality with full chroma, TIFF with Deflate).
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

std::wstring CodecsUnavailable(HRESULT result) {
    return L"cannot start the image codecs: the Windows Imaging Component is missing or broken (Windows XP SP3 "
           L"needs it installed: Microsoft's Windows Imaging Component download, or .NET Framework 3.0 or later, "
           L"brings it): " +
           ResultMessage(result);
}

bool ImageReader::Open(IWICImagingFactory* factory, const std::wstring& path, std::wstring* error, std::string bytes) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = L"cannot open it: " + SystemMessage(GetLastError(), {FileNameOf(path)});
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = L"it is a folder";
        return false;
    }
    HRESULT result = S_OK;
    if (bytes.empty()) {
        result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                    decoder_.out());
    } else {
        bytes_ = std::move(bytes);
        result = factory->CreateStream(stream_.out());
        if (SUCCEEDED(result)) {
            result = stream_->InitializeFromMemory(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<DWORD>(bytes_.size()));
        }
        if (SUCCEEDED(result)) {
            result = factory->CreateDecoderFromStream(stream_.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder_.out());
        }
    }
    if (Unreadable(result, path, error) || Unreadable(decoder_->GetFrame(0, frame_.out()), path, error)) return false;
    UINT w = 0, h = 0;
    WICPixelFormatGUID format;
    if (Unreadable(frame_->GetSize(&w, &h), path, error) || Unreadable(frame_->GetPixelFormat(&format), path, error)) {
        return false;
    }
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 8 || h > 0x7FFFFFFF) {
        *error = L"its size (" + std::to_wstring(w) + L" x " + std::to_wstring(h) + L") is out of range";
        return false;
    }
    width = frameWidth_ = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    UINT count = 1;
    if (SUCCEEDED(decoder_->GetFrameCount(&count))) frames = count;
    alpha = FormatHasAlpha(factory, decoder_.get(), frame_.get(), format, &deep);
    PlaceOnCanvas();
    if (Failed(factory->CreateFormatConverter(converter_.out()), L"cannot read it", error)) return false;
    // The common 16-bit formats are read as they are and rounded here: the
    // platform's conversion to 8 bits truncates (0x12FF would become 18, not 19).
    deepLayout_ = DeepLayoutOf(format);
    if (deepLayout_.channels > 0) {
        wideRow_.resize(static_cast<size_t>(width) * deepLayout_.channels);
        return true;
    }
    result = converter_->Initialize(frame_.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom);
    return !Failed(result, L"cannot read it", error);
}

namespace {

// A number from a metadata query (a GIF's canvas size or frame offset); -1
// when the query finds none.
int32_t MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* query) {
    if (reader == nullptr) return -1;
    PROPVARIANT value;
    PropVariantInit(&value);
    int32_t number = -1;
    if (SUCCEEDED(reader->GetMetadataByName(query, &value))) {
        if (value.vt == VT_UI2) number = value.uiVal;
        if (value.vt == VT_UI4) number = static_cast<int32_t>(value.ulVal);
    }
    PropVariantClear(&value);
    return number;
}

}  // namespace

void ImageReader::PlaceOnCanvas() {
    GUID container{};
    if (FAILED(decoder_->GetContainerFormat(&container)) || !IsEqualGUID(container, GUID_ContainerFormatGif)) return;
    Com<IWICMetadataQueryReader> screen, image;
    decoder_->GetMetadataQueryReader(screen.out());
    frame_->GetMetadataQueryReader(image.out());
    const int32_t canvasWidth = MetadataNumber(screen.get(), L"/logscrdesc/Width");
    const int32_t canvasHeight = MetadataNumber(screen.get(), L"/logscrdesc/Height");
    const int32_t left = MetadataNumber(image.get(), L"/imgdesc/Left"), top = MetadataNumber(image.get(), L"/imgdesc/Top");
    if (canvasWidth <= 0 || canvasHeight <= 0 || left < 0 || top < 0) return;
    if (canvasWidth == width && canvasHeight == height && left == 0 && top == 0) return;
    // The frame as its viewer shows it: at its place on the logical screen,
    // the rest transparent. A frame that would reach past the screen keeps
    // its own size, as viewers do.
    if (left + width > canvasWidth || top + height > canvasHeight) return;
    frameLeft_ = left;
    frameTop_ = top;
    frameHeight_ = height;
    width = canvasWidth;
    height = canvasHeight;
    alpha = true;
}

bool ImageReader::Hold(std::wstring* error) {
    if (!held_.empty()) return true;
    const size_t rowBytes = static_cast<size_t>(width) * kRowBytesPerPixel;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        if (!ReadRow(y, rows.data() + rowBytes * static_cast<size_t>(y), error)) return false;
    }
    held_ = std::move(rows);
    return true;
}

bool ImageReader::ReadRow(int32_t y, uint8_t* pixels, std::wstring* error) {
    if (!held_.empty()) {
        const size_t rowBytes = static_cast<size_t>(width) * kRowBytesPerPixel;
        memcpy(pixels, held_.data() + rowBytes * static_cast<size_t>(y), rowBytes);
        return true;
    }
    if (frameHeight_ != 0) {
        // On the canvas: transparent around the frame.
        memset(pixels, 0, static_cast<size_t>(width) * kRowBytesPerPixel);
        if (y < frameTop_ || y >= frameTop_ + frameHeight_) return true;
        return ReadFrameRow(y - frameTop_, pixels + static_cast<size_t>(frameLeft_) * kRowBytesPerPixel, error);
    }
    return ReadFrameRow(y, pixels, error);
}

bool ImageReader::ReadFrameRow(int32_t y, uint8_t* pixels, std::wstring* error) {
    const int32_t width = frameWidth_;
    const WICRect row{0, y, width, 1};
    if (deepLayout_.channels > 0) {
        const DeepLayout& layout = deepLayout_;
        const UINT stride = static_cast<UINT>(width) * 2 * layout.channels;
        if (Failed(frame_->CopyPixels(&row, stride, stride, reinterpret_cast<BYTE*>(wideRow_.data())), RowFailure(y),
                   error)) {
            return false;
        }
        for (size_t x = 0; x < static_cast<size_t>(width); ++x, pixels += kRowBytesPerPixel) {
            const uint16_t* channel = &wideRow_[layout.channels * x];
            pixels[0] = Round16To8(channel[layout.blue]);
            pixels[1] = Round16To8(channel[layout.green]);
            pixels[2] = Round16To8(channel[layout.red]);
            pixels[3] = layout.alpha < 0 ? 255 : Round16To8(channel[layout.alpha]);
        }
        return true;
    }
    const UINT stride = static_cast<UINT>(width) * kRowBytesPerPixel;
    return !Failed(converter_->CopyPixels(&row, stride, stride, pixels), RowFailure(y), error);
}

std::wstring ImageReader::RowFailure(int32_t y) const {
    if (undecodable.empty()) return L"cannot decode row " + std::to_wstring(y);
    return L"the platform's decoder cannot read " + undecodable + L" (row " + std::to_wstring(y) + L")";
}

void ImageReader::CloseDecoder() {
    converter_.Reset();
    frame_.Reset();
    decoder_.Reset();
    stream_.Reset();
    std::string().swap(bytes_);
}

void ImageReader::Close() {
    held_.clear();
    held_.shrink_to_fit();
    CloseDecoder();
}

// Sets the frame to 8-bit indices into `palette` when the encoder takes them.
bool ImageWriter::UsePalette(IWICImagingFactory* factory, const Palette& palette, const std::wstring& what,
                             std::wstring* error) {
    WICPixelFormatGUID pixels = GUID_WICPixelFormat8bppIndexed;
    if (Failed(frame_->SetPixelFormat(&pixels), what, error)) return false;
    if (!IsEqualGUID(pixels, GUID_WICPixelFormat8bppIndexed)) return true;  // then as colours
    // WICColor is 0xAARRGGBB, the order the palette's colours are in.
    std::vector<WICColor> colours(palette.colours().begin(), palette.colours().end());
    Com<IWICPalette> table;
    if (Failed(factory->CreatePalette(table.out()), what, error) ||
        Failed(table->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())), what, error) ||
        Failed(frame_->SetPalette(table.get()), what, error)) {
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
    if (Failed(factory->CreateEncoder(ContainerOf(format), nullptr, encoder_.out()), what, error) ||
        Failed(encoder_->Initialize(stream, WICBitmapEncoderNoCache), what, error)) {
        return false;
    }
    Com<IPropertyBag2> options;
    if (Failed(encoder_->CreateNewFrame(frame_.out(), options.out()), what, error)) return false;
    SetEncoderOptions(format, options.get());
    if (Failed(frame_->Initialize(options.get()), what, error) ||
        Failed(frame_->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), what, error)) {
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
    if (Failed(frame_->SetPixelFormat(&pixels), what, error)) return false;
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
    return !Failed(frame_->SetResolution(hundredths(dpiX), hundredths(dpiY)), L"cannot set the resolution", error);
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
    return !Failed(frame_->WritePixels(1, stride, stride, const_cast<BYTE*>(rowPixels)), L"cannot encode a row",
                   error);
}

bool ImageWriter::Finish(std::wstring* error) {
    return !Failed(frame_->Commit(), L"cannot finish the image", error) &&
           !Failed(encoder_->Commit(), L"cannot finish the image", error);
}

void ImageWriter::Close() {
    frame_.Reset();
    encoder_.Reset();
}
