// An encoder's output on its way into a file, with the container's metadata
// put in as it passes: the output is written once, in the pieces the encoder
// writes, and never read whole or written again. Until the encoder's first
// bytes tell where the metadata goes, they are held (a few dozen bytes);
// from then on each write lands at its offset, moved past the metadata when
// it comes after it. Reads and the size the encoder asks for are its own
// offsets, so an encoder that seeks back to mend its header still can.
#ifndef QUARVELTON_HOST_FORMAT_METADATA_SPLICE_H
#define QUARVELTON_HOST_FORMAT_METADATA_SPLICE_H

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/format/byte_source.h"
#include "host/format/file_facts.h"
#include "host/format/image_format.h"

class MetadataSplice {
   public:
    // `metadata`: what the output is to carry. With a format whose outputs
    // take nothing from the host, or nothing to carry, the bytes pass as
    // they are.
    MetadataSplice(const FormatInfo& format, const ImageMetadata& metadata);

    // The encoder's `bytes` at its offset `at`. False when a write fails.
    bool Write(WritableFile* file, uint64_t at, std::string_view bytes);
    // What the encoder wrote at its offset `at`, read back.
    std::string Read(const ByteSource& file, uint64_t at, uint32_t count) const;
    // After the encoder's last byte. False when a write fails.
    bool Finish(WritableFile* file);

    // The output's size as the encoder sees it.
    uint64_t EncodedSize() const { return encodedEnd_; }
    // What of the metadata is in the file, after Finish: what a walk of the
    // written file must find.
    const ImageMetadata& written() const { return metadata_; }
    // What could not be put in, each with why.
    const std::vector<std::wstring>& dropped() const { return dropped_; }

   private:
    enum class State { Seeking, Placed, Passing };
    bool Place(WritableFile* file, SplicePoint point);
    bool WriteMapped(WritableFile* file, uint64_t at, std::string_view bytes);
    void DropBlock(const wchar_t* why);

    const MetadataWriter* writer_;
    ImageMetadata metadata_;
    std::vector<std::wstring> dropped_;
    std::string block_;  // what goes in at the splice point
    std::string head_;   // the encoder's first bytes, while Seeking
    State state_ = State::Passing;
    uint64_t point_ = 0;  // the encoder's offset the block goes before, once Placed
    uint64_t encodedEnd_ = 0;
};

// `encoded`, as an encoder would write it in pieces of `piece` bytes, with
// `metadata` put in: what the host writes, in memory.
std::string WithMetadata(const FormatInfo& format, std::string_view encoded, const ImageMetadata& metadata,
                         std::vector<std::wstring>* dropped, size_t piece = size_t{1} << 16);

#endif
