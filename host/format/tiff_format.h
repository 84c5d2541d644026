// TIFF: a header naming the byte order and the first directory; each
// directory a list of tagged entries whose values lie in the entry or at an
// offset; the image data in strips or tiles anywhere in the file. EXIF
// blocks are TIFF-structured too, so their reading lives here.
#ifndef QUARVELTON_HOST_FORMAT_TIFF_FORMAT_H
#define QUARVELTON_HOST_FORMAT_TIFF_FORMAT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"
#include "host/format/metadata_writer.h"

// The first directory whole, every entry's values and every strip or tile
// within the file; what the decoder reads into memory; the first
// page's size and compression, the page count; its profile (tag 34675),
// orientation (274) and resolution (282, 283, 296).
void WalkTiff(const ByteSource& file, WalkDepth depth, FileFacts* facts);

// A TIFF output's first directory given the profile and the orientation,
// and ResolutionUnit 1 (no absolute unit) when the input declared no
// resolution: the encoder always writes one.
extern const MetadataWriter kTiffMetadataWriter;

// The name of a TIFF compression (tag 259's value), as users know it.
std::wstring TiffCompressionName(uint32_t compression);

// The resolution an EXIF block declares (XResolution, YResolution,
// ResolutionUnit of its first directory); none when it says none.
Resolution ExifResolution(const std::string& exif);

// The orientation (1-8) an EXIF block's first directory gives; 0 for none.
uint16_t ExifOrientation(const std::string& exif);

// An EXIF block that holds only `orientation`, for outputs of an input
// whose orientation is its own tag (a TIFF).
std::string ExifWithOrientation(uint16_t orientation);

// Empty when an EXIF block walks: its header, its first directory and the
// sub-directories it points to, with every value, lie whole in it; else why not.
std::wstring ExifDamage(const std::string& exif);

// `exif` without its thumbnail (its second directory and the image it points
// to, which show the unfiltered image): the block ends before them where
// they come after all else, as encoders write them; else their bytes are
// cleared where they lie. *had says whether it had one.
std::string ExifWithoutThumbnail(const std::string& exif, bool* had);

#endif
