#include "host/format/carried_metadata.h"

#include "host/format/icc_profile.h"
#include "host/format/tiff_format.h"

CarriedMetadata MetadataFor(const ImageMetadata& input, const FormatInfo& output) {
    CarriedMetadata carried;
    ImageMetadata& metadata = carried.metadata;
    std::vector<std::wstring>& dropped = carried.dropped;
    const FormatHolds& holds = output.holds;
    dropped = input.others;
    dropped.insert(dropped.end(), input.unreadable.begin(), input.unreadable.end());
    if (!input.icc.empty()) {
        const std::wstring mismatch = IccMismatch(input.icc);
        if (!mismatch.empty()) {
            dropped.push_back(L"the ICC profile (" + mismatch + L")");
        } else if (!holds.icc) {
            dropped.push_back(L"the ICC profile");
        } else {
            metadata.icc = input.icc;
            metadata.iccPngName = input.iccPngName;
            metadata.iccPngZlib = input.iccPngZlib;
        }
    }
    // The pixels are not turned: the orientation still says how to show them.
    const uint16_t orientation = input.orientation != 0 ? input.orientation : ExifOrientation(input.exif);
    const std::wstring exifDamage = input.exif.empty() ? L"" : ExifDamage(input.exif);
    if (!exifDamage.empty()) {
        dropped.push_back(L"EXIF (" + exifDamage + L")");
    } else if (!input.exif.empty() && holds.exif) {
        bool thumbnail = false;
        metadata.exif = ExifWithoutThumbnail(input.exif, &thumbnail);
        if (thumbnail) dropped.push_back(L"the EXIF thumbnail (it shows the unfiltered image)");
    } else if (!input.exif.empty()) {
        dropped.push_back(orientation != 0 && !holds.orientation ? L"EXIF (its orientation too)" : L"EXIF");
    }
    if (orientation != 0 && holds.orientation) {
        if (holds.exif && metadata.exif.empty()) metadata.exif = ExifWithOrientation(orientation);
        if (!holds.exif) metadata.orientation = orientation;
    } else if (input.orientation != 0) {
        dropped.push_back(L"the orientation");
    }
    if (holds.resolution) metadata.resolution = input.resolution;
    return carried;
}
