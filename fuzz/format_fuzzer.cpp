// libFuzzer target for everything the host reads from an image file's own
// bytes: the walk of whichever format the signature names (its size read
// alone and the whole structure), the metadata read and carried into each
// output format, the container writers over the input itself, the JPEG
// encoder check and the BMP header the decoder is handed. Beside memory
// faults (the sanitizers), it holds two promises: a size-only walk reads the
// size the whole walk reads, and metadata put into a file that walks whole
// leaves it whole.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "host/format/byte_source.h"
#include "host/format/carried_metadata.h"
#include "host/format/icc_profile.h"
#include "host/format/image_format.h"
#include "host/format/jpeg_format.h"
#include "host/format/metadata_splice.h"
#include "host/format/tiff_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const MemoryBytes source(bytes);
    const FileFacts facts = WalkFile(source, WalkDepth::Whole);
    const FileFacts sized = WalkFile(source, WalkDepth::Size);
    if (facts.format == nullptr) return 0;
    if (facts.damage.empty() && (sized.width != facts.width || sized.height != facts.height)) __builtin_trap();
    ReadJpegEncoding(source);
    // What the decoder is given in place of a whole file walks as whole too,
    // and needs nothing more given to it.
    const std::string mended = DecoderInput(source, facts);
    if (!mended.empty()) {
        const MemoryBytes given(mended);
        const FileFacts again = WalkFile(given, WalkDepth::Whole);
        if (!again.damage.empty() || !DecoderInput(given, again).empty()) __builtin_trap();
    }
    ExifResolution(facts.metadata.exif);
    // An EXIF block that walks still walks without its thumbnail.
    if (!facts.metadata.exif.empty() && ExifDamage(facts.metadata.exif).empty()) {
        bool had = false;
        if (!ExifDamage(ExifWithoutThumbnail(facts.metadata.exif, &had)).empty()) __builtin_trap();
    }
    IccMismatch(facts.metadata.icc);
    for (const FormatInfo& output : kFormats) {
        if (!output.writable) continue;
        CarriedMetadata carried = MetadataFor(facts.metadata, output, true);
        if (output.metadataWriter == nullptr) continue;
        // In the pieces an encoder writes, which must give what one write gives.
        const std::string written = WithMetadata(output, bytes, carried.metadata, &carried.dropped);
        if (WithMetadata(output, bytes, carried.metadata, &carried.dropped, 61) != written) __builtin_trap();
        if (facts.damage.empty() && facts.format == &output &&
            !WalkFile(MemoryBytes(written), WalkDepth::Whole).damage.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
