// The metadata of an image that its outputs carry: the ICC colour profile and
// the EXIF block, read from the input's container (PNG iCCP and eXIf chunks,
// JPEG APP2 ICC_PROFILE and APP1 Exif segments) and written into a PNG or
// JPEG output's container, as the platform's encoders under Wine refuse to
// write either. Also what else the input holds that no output will.
#ifndef QUARVELTON_HOST_IMAGE_METADATA_H
#define QUARVELTON_HOST_IMAGE_METADATA_H

#include <string>
#include <vector>

struct ImageMetadata {
    std::string iccProfile;          // the profile's bytes, from a JPEG
    std::string iccName, iccZlib;    // a PNG's iCCP chunk: its name and compressed profile
    std::string exif;                // the TIFF-structured EXIF block, without JPEG's "Exif\0\0"
    std::vector<std::wstring> others;  // names of other metadata found (gAMA, text, XMP...)

    bool HasIcc() const { return !iccProfile.empty() || !iccZlib.empty(); }
};

// From the bytes of a PNG or JPEG file; nothing for other formats.
ImageMetadata ReadContainerMetadata(const std::string& file);

// `file` (a PNG or a JPEG, as the encoder wrote it) with the profile and the
// EXIF block put in: PNG chunks after IHDR, JPEG segments after SOI (and
// after JFIF's APP0). Adds to *dropped what it could not put in: a PNG's
// compressed profile into a JPEG, as the platform has no inflater.
void WriteContainerMetadata(std::string* file, const ImageMetadata& metadata, std::vector<std::wstring>* dropped);

#endif
