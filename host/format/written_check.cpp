/*
 * Compares the facts read back from a written file with what was meant and words the first
 * difference found: format, then damage, then size, then metadata.
 */
#include "host/format/written_check.h"

std::wstring WrittenFileFault(const FileFacts& written, const FormatInfo& format, uint32_t width, uint32_t height,
                              const ImageMetadata& carried) {
    if (written.format != &format) return std::wstring(L"it is not a ") + format.name + L" file";
    if (!written.damage.empty()) return L"it is damaged: " + written.damage;
    if (written.width != width || written.height != height) {
        return L"it is " + std::to_wstring(written.width) + L" x " + std::to_wstring(written.height) + L" pixels, not " +
               std::to_wstring(width) + L" x " + std::to_wstring(height);
    }
    const ImageMetadata& found = written.metadata;
    // Metadata is compared only where the carried value is set: an empty profile or EXIF block, or
    // orientation 0, asks nothing of the file.
    if (!carried.icc.empty() && found.icc != carried.icc) return L"its ICC profile is missing or damaged";
    if (!carried.exif.empty() && found.exif != carried.exif) return L"its EXIF block is missing or damaged";
    if (carried.orientation != 0 && found.orientation != carried.orientation) return L"its orientation is missing";
    return L"";
}
