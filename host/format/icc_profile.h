// ICC profiles: which colour space a profile describes, by its header. The
// pixels the host writes are RGB, so only an RGB profile still describes them.
#ifndef QUARVELTON_HOST_FORMAT_ICC_PROFILE_H
#define QUARVELTON_HOST_FORMAT_ICC_PROFILE_H

#include <string>
#include <string_view>

// The largest profile the host carries, whole or inflated (a JPEG's APP2
// segments hold at most 255 parts of 65519 bytes).
constexpr size_t kMostIccBytes = size_t{255} * 65519;

// Empty when `profile` describes RGB pixels; else why it no longer
// describes the output's ("a CMYK profile", "not a valid profile").
std::wstring IccMismatch(std::string_view profile);

#endif
