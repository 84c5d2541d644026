/*
 * Sorts an input's metadata into what the output's format can take and a list of names for what it
 * loses. MetadataFor settles the profile, EXIF, orientation and resolution in turn; orientation
 * must follow EXIF, because it depends on whether an EXIF block was kept. ListedOnce folds such a
 * list into one line of text.
 */
#include "host/format/carried_metadata.h"

#include <algorithm>

#include "host/format/icc_profile.h"
#include "host/format/tiff_format.h"

std::wstring ListedOnce(const std::vector<std::wstring>& names) {
    std::vector<std::pair<std::wstring, size_t>> counted;
    for (const std::wstring& name : names) {
        // The search covers distinct names only, so many repeats of a few names stay cheap, and
        // the vector keeps the order they were first met in.
        auto known = std::find_if(counted.begin(), counted.end(), [&](const auto& entry) { return entry.first == name; });
        if (known == counted.end()) {
            counted.emplace_back(name, 1);
        } else {
            ++known->second;
        }
    }
    std::wstring list;
    for (const auto& [name, count] : counted) {
        list += (list.empty() ? L"" : L", ") + name + (count > 1 ? L" (" + std::to_wstring(count) + L" times)" : L"");
    }
    return list;
}

CarriedMetadata MetadataFor(const ImageMetadata& input, const FormatInfo& output, bool withTextAndTime) {
    CarriedMetadata carried;
    ImageMetadata& metadata = carried.metadata;
    std::vector<std::wstring>& dropped = carried.dropped;
    const FormatHolds& holds = output.holds;
    dropped = input.others;
    if (withTextAndTime) dropped.insert(dropped.end(), input.textAndTime.begin(), input.textAndTime.end());
    dropped.insert(dropped.end(), input.unreadable.begin(), input.unreadable.end());
    if (!input.icc.empty()) {
        // Tested before what the format holds, so a profile that does not fit is listed with its
        // reason for every output format.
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
    // A damaged block is dropped whole, whatever the format, yet an orientation found above can
    // still be carried below.
    const std::wstring exifDamage = input.exif.empty() ? L"" : ExifDamage(input.exif);
    if (!exifDamage.empty()) {
        dropped.push_back(L"EXIF (" + exifDamage + L")");
    } else if (!input.exif.empty() && holds.exif) {
        bool thumbnail = false;
        metadata.exif = ExifWithoutThumbnail(input.exif, &thumbnail);
        if (thumbnail) dropped.push_back(L"the EXIF thumbnail (it shows the unfiltered image)");
    } else if (!input.exif.empty()) {
        // Orientation 1 is the pixels as they are: an output without it loses nothing.
        dropped.push_back(orientation > 1 && !holds.orientation ? L"EXIF (its orientation too)" : L"EXIF");
    }
    if (orientation != 0 && holds.orientation) {
        // With no EXIF block kept, one is made to carry the orientation. So an orientation of 6
        // from a TIFF's own tag reaches an EXIF-holding format in a new block, and a format
        // without EXIF through the orientation field.
        if (holds.exif && metadata.exif.empty()) metadata.exif = ExifWithOrientation(orientation);
        if (!holds.exif) metadata.orientation = orientation;
    } else if (input.orientation > 1) {
        // Only the input's own tag is named here; an orientation found in EXIF alone shared that
        // block's fate above.
        dropped.push_back(L"the orientation");
    }
    // A bare ratio such as 4 : 3 passes only when the output has a metadataWriter; a resolution
    // with a unit needs none.
    if (holds.resolution && input.resolution.AspectOnly() && output.metadataWriter == nullptr) {
        dropped.push_back(L"the aspect ratio (" + std::wstring(output.name) + L" holds a resolution only)");
    } else if (holds.resolution) {
        metadata.resolution = input.resolution;
    }
    return carried;
}
