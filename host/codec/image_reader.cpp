/*
 * Reads the first frame of an image file through the Windows Imaging Component and gives it out
 * row by row as 8-bit blue, green, red and alpha. Open comes first: it picks the decoder, checks
 * the size and chooses how rows are made, either by rounding 16-bit channels here or through the
 * platform's converter. ReadRow then serves rows, placing a small GIF frame on its canvas. Hold
 * decodes every row into memory, after which CloseDecoder may release the decoder while ReadRow
 * goes on from the held rows. Close releases both.
 */
#include "host/codec/image_reader.h"

#include <iterator>
#include <new>

#include "host/system/file_bytes.h"
#include "host/system/paths.h"
#include "host/system/text.h"

namespace {

// Why the codecs could not read `path`: in the words of its format where
// its first bytes name one, as the codecs' own failures rarely say more
// than that something failed.
bool Unreadable(HRESULT result, const std::wstring& path, std::wstring* error) {
    // True means failure, with the error set, so callers can chain calls with || and stop at the
    // first that fails.
    if (SUCCEEDED(result)) return false;
    // The first bytes come from the file at `path`, even when the image itself was decoded from
    // bytes in memory.
    const FormatInfo* format = FormatOfSignature(ReadableFile(path).Read(0, 8));
    wchar_t number[16];
    // The text takes 11 characters with its terminator, so 16 are enough.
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
    // Asked twice: first with no buffer, to learn how many bytes the mask has, then for the mask
    // itself.
    UINT size = 0;
    if (SUCCEEDED(info->GetChannelMask(0, 0, nullptr, &size)) && size > 0) {
        std::vector<BYTE> mask(size);
        if (SUCCEEDED(info->GetChannelMask(0, size, mask.data(), &size))) {
            UINT bits = 0;
            for (BYTE byte : mask) {
                // Each step clears the lowest set bit, so the loop runs once per set bit: 0xE0,
                // 0xC0, 0x80, then 0 counts 3.
                for (; byte != 0; byte &= static_cast<BYTE>(byte - 1)) ++bits;
            }
            if (bits > 0) return bits;
        }
    }
    // Without a mask, 48 bits over 3 channels give 16. The mask is preferred because a pad byte
    // spoils this division: 32 bits over 3 channels would give 10 and make an 8-bit image look
    // deep.
    UINT bits = 0, channels = 0;
    if (SUCCEEDED(info->GetBitsPerPixel(&bits)) && SUCCEEDED(info->GetChannelCount(&channels)) && channels > 0) {
        return bits / channels;
    }
    // When nothing can be learnt, 8 makes the caller treat the format as not deep.
    return 8;
}

// In these formats a pixel is a palette index, so transparency has to be looked for in the palette
// and not in the format.
bool IsIndexed(const WICPixelFormatGUID& format) {
    return IsEqualGUID(format, GUID_WICPixelFormat1bppIndexed) || IsEqualGUID(format, GUID_WICPixelFormat2bppIndexed) ||
           IsEqualGUID(format, GUID_WICPixelFormat4bppIndexed) || IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed);
}

// Whether a palette image has a colour that is not opaque: a PNG palette or
// grey with tRNS, a GIF's transparent colour.
bool PaletteHasAlpha(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame) {
    Com<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.out()))) return false;
    // The frame's own palette comes first, then the one the whole file shares. If neither can be
    // had, the image counts as opaque and opening it goes on.
    if (FAILED(frame->CopyPalette(palette.get())) && FAILED(decoder->CopyPalette(palette.get()))) return false;
    BOOL alpha = FALSE;
    return SUCCEEDED(palette->HasAlpha(&alpha)) && alpha != FALSE;
}

// Whether pixels of this format can be other than opaque, and whether they
// have more than 8 bits a channel.
bool FormatHasAlpha(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame,
                    const WICPixelFormatGUID& format, bool* deep) {
    *deep = false;
    // Palette colours have 8 bits a channel, so `deep` rightly stays false here.
    if (IsIndexed(format)) return PaletteHasAlpha(factory, decoder, frame);
    Com<IWICComponentInfo> info;
    Com<IWICPixelFormatInfo2> pixelInfo;
    if (FAILED(factory->CreateComponentInfo(format, info.out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(pixelInfo.out())))) {
        return false;
    }
    *deep = BitsPerChannel(pixelInfo.get()) > 8;
    // Stays FALSE if the call fails, so an unanswered question counts as opaque.
    BOOL transparency = FALSE;
    pixelInfo->SupportsTransparency(&transparency);
    return transparency != FALSE;
}

// A 16-bit channel to 8 bits, rounded to the nearest.
inline uint8_t Round16To8(uint16_t value) { return static_cast<uint8_t>((value * 255u + 32767u) / 65535u); }

// The numbers are the channel count, then the places of blue, green, red and alpha within a pixel,
// with -1 for no alpha. In RGB order blue is at 2 and red at 0; grey takes all three colours from
// its one channel. A count of 0 sends the format through the converter.
DeepLayout DeepLayoutOf(const WICPixelFormatGUID& format) {
    if (IsEqualGUID(format, GUID_WICPixelFormat48bppRGB)) return {3, 2, 1, 0, -1};
    if (IsEqualGUID(format, GUID_WICPixelFormat48bppBGR)) return {3, 0, 1, 2, -1};
    if (IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA)) return {4, 2, 1, 0, 3};
    if (IsEqualGUID(format, GUID_WICPixelFormat64bppBGRA)) return {4, 0, 1, 2, 3};
    if (IsEqualGUID(format, GUID_WICPixelFormat16bppGray)) return {1, 0, 0, 0, -1};
    return {0, 0, 0, 0, -1};
}

}  // namespace

// `bytes` holds the file's contents if the caller has read them already; when it is empty, the
// decoder reads `path` itself. The path must exist in both cases. On false the error is set and
// the reader is not ready for ReadRow.
bool ImageReader::Open(IWICImagingFactory* factory, const std::wstring& path, std::wstring* error, std::string bytes) {
    // Checked before the decoder is asked, so that a missing file or a folder gets a message of
    // its own.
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
        // The stream reads this memory in place and makes no copy, so the bytes move into a member
        // that lives as long as the stream does.
        bytes_ = std::move(bytes);
        result = factory->CreateStream(stream_.out());
        if (SUCCEEDED(result)) {
            result = stream_->InitializeFromMemory(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<DWORD>(bytes_.size()));
        }
        if (SUCCEEDED(result)) {
            result = factory->CreateDecoderFromStream(stream_.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder_.out());
        }
    }
    // The order matters: the decoder is used only once its creation is known to have succeeded.
    if (Unreadable(result, path, error) || Unreadable(decoder_->GetFrame(0, frame_.out()), path, error)) return false;
    UINT w = 0, h = 0;
    WICPixelFormatGUID format;
    if (Unreadable(frame_->GetSize(&w, &h), path, error) || Unreadable(frame_->GetPixelFormat(&format), path, error)) {
        return false;
    }
    // The width limit is 268435455, which at 8 bytes a pixel, the widest 16-bit layout, makes a
    // row of 2147483640 bytes, still within a signed 32-bit number. The height has only to fit its
    // own type.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 8 || h > 0x7FFFFFFF) {
        *error = L"its size (" + std::to_wstring(w) + L" x " + std::to_wstring(h) + L") is out of range";
        return false;
    }
    // PlaceOnCanvas may replace `width` by the canvas's; `frameWidth_` keeps the frame's own,
    // which reading from the decoder needs.
    width = frameWidth_ = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    UINT count = 1;
    if (SUCCEEDED(decoder_->GetFrameCount(&count))) frames = count;
    // Has to come before PlaceOnCanvas, which may set `alpha` to true; the other way round, this
    // would overwrite it.
    alpha = FormatHasAlpha(factory, decoder_.get(), frame_.get(), format, &deep);
    PlaceOnCanvas();
    if (CallFailed(factory->CreateFormatConverter(converter_.out()), L"cannot read it", error)) return false;
    // The common 16-bit formats are read as they are and rounded here: the
    // platform's conversion to 8 bits truncates (0x12FF would become 18, not 19).
    deepLayout_ = DeepLayoutOf(format);
    // The converter is left uninitialised on this path. ReadFrameRow makes the same test on the
    // channel count and so does not touch it. The buffer holds one row: 1000 RGB pixels need 3000
    // elements.
    if (deepLayout_.channels > 0) {
        wideRow_.resize(static_cast<size_t>(width) * deepLayout_.channels);
        return true;
    }
    // This only sets up the conversion. Pixels are converted as rows are copied, so damage in the
    // image data may first show in ReadRow.
    result = converter_->Initialize(frame_.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom);
    return !CallFailed(result, L"cannot read it", error);
}

namespace {

// A number from a metadata query (a GIF's canvas size or frame offset); -1
// when the query finds none.
int32_t MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* query) {
    // The reader is null when the image offers no metadata.
    if (reader == nullptr) return -1;
    PROPVARIANT value;
    PropVariantInit(&value);
    int32_t number = -1;
    if (SUCCEEDED(reader->GetMetadataByName(query, &value))) {
        // A value of another type leaves -1, the same as one that is not found.
        if (value.vt == VT_UI2) number = value.uiVal;
        if (value.vt == VT_UI4) number = static_cast<int32_t>(value.ulVal);
    }
    PropVariantClear(&value);
    return number;
}

}  // namespace

// Changes the size only for a GIF whose frame does not fill its screen. A 50 x 40 frame at left
// 10, top 5 on a 100 x 80 screen makes the image 100 x 80. If a number is missing, the frame keeps
// its own size and the image is still read.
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
    // From here on a `frameHeight_` other than 0 also tells ReadRow that there is a canvas.
    frameLeft_ = left;
    frameTop_ = top;
    frameHeight_ = height;
    width = canvasWidth;
    height = canvasHeight;
    // The area around the frame is transparent even if the GIF itself has no transparent colour.
    alpha = true;
}

// Needs about 4 bytes a pixel, so 4000 x 3000 takes 48 million bytes. A second call returns at
// once. Running out of memory throws and does not set the error.
bool ImageReader::Hold(std::wstring* error) {
    if (!held_.empty()) return true;
    const size_t rowBytes = static_cast<size_t>(width) * kRowBytesPerPixel;
    // Rows are gathered in a local buffer because ReadRow serves from `held_` as soon as that is
    // not empty; filling it directly would copy unread rows onto themselves. A failed row also
    // leaves `held_` empty this way.
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        if (!ReadRow(y, rows.data() + rowBytes * static_cast<size_t>(y), error)) return false;
    }
    held_ = std::move(rows);
    return true;
}

// `y` must be from 0 to height - 1 and `pixels` must have room for a full row of `width`; neither
// is checked. After CloseDecoder it works only if Hold succeeded before.
bool ImageReader::ReadRow(int32_t y, uint8_t* pixels, std::wstring* error) {
    if (!held_.empty()) {
        const size_t rowBytes = static_cast<size_t>(width) * kRowBytesPerPixel;
        memcpy(pixels, held_.data() + rowBytes * static_cast<size_t>(y), rowBytes);
        return true;
    }
    if (frameHeight_ != 0) {
        // On the canvas: transparent around the frame.
        memset(pixels, 0, static_cast<size_t>(width) * kRowBytesPerPixel);
        // With top 5 and height 40, rows 5 to 44 come from the frame; rows 4 and 45 stay
        // transparent.
        if (y < frameTop_ || y >= frameTop_ + frameHeight_) return true;
        // Canvas row 5 is then the frame's row 0, written 10 pixels in when left is 10.
        return ReadFrameRow(y - frameTop_, pixels + static_cast<size_t>(frameLeft_) * kRowBytesPerPixel, error);
    }
    return ReadFrameRow(y, pixels, error);
}

bool ImageReader::ReadFrameRow(int32_t y, uint8_t* pixels, std::wstring* error) {
    // Hides the member of the same name, which may be the canvas's width; asking the decoder for
    // that many pixels would reach past the frame.
    const int32_t width = frameWidth_;
    const WICRect row{0, y, width, 1};
    if (deepLayout_.channels > 0) {
        const DeepLayout& layout = deepLayout_;
        // Two bytes a channel: a row of 1000 RGBA pixels is 8000 bytes. One row is copied at a
        // time, so the stride is also the buffer's size.
        const UINT stride = static_cast<UINT>(width) * 2 * layout.channels;
        if (CallFailed(frame_->CopyPixels(&row, stride, stride, reinterpret_cast<BYTE*>(wideRow_.data())), RowFailure(y),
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
    return !CallFailed(converter_->CopyPixels(&row, stride, stride, pixels), RowFailure(y), error);
}

// `y` counts from 0 within the frame, so on a canvas it differs from the image's row by the
// frame's top.
std::wstring ImageReader::RowFailure(int32_t y) const {
    if (undecodable.empty()) return L"cannot decode row " + std::to_wstring(y);
    return L"the platform's decoder cannot read " + undecodable + L" (row " + std::to_wstring(y) + L")";
}

// Goes from user to used: the converter reads the frame, the frame the decoder, the decoder the
// stream and the stream the bytes, which therefore go last. Held rows are kept.
void ImageReader::CloseDecoder() {
    converter_.Reset();
    frame_.Reset();
    decoder_.Reset();
    stream_.Reset();
    // Swapping with an empty string gives the memory back; clear() could keep it allocated.
    std::string().swap(bytes_);
}

// Drops the held rows too, so no row can be read afterwards.
void ImageReader::Close() {
    held_.clear();
    held_.shrink_to_fit();
    CloseDecoder();
}
