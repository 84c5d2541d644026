/*
 * Puts a format's metadata block into an encoder's output while that output is being written. The
 * constructor builds the block, and an empty one leaves the splice in Passing, where offsets go
 * through unchanged. Otherwise Write gathers the first bytes in head_ until the writer's point
 * function settles on an offset, then Place writes them out with or without the block. From then
 * on Write and Read both translate the encoder's offsets by the same rule, and Finish must come
 * last, as it releases a head still held.
 */
#include "host/format/metadata_splice.h"

#include <algorithm>

namespace {

// More than any splice point needs (a JPEG's JFIF segment is at most 65535
// bytes); an encoder that writes this much without showing one writes
// nothing the host can place metadata in.
constexpr uint64_t kMostHeadBytes = uint64_t{1} << 17;

}  // namespace

MetadataSplice::MetadataSplice(const FormatInfo& format, const ImageMetadata& metadata)
    : writer_(format.metadataWriter), metadata_(metadata) {
    if (writer_ == nullptr) return;
    // May shrink metadata_ as well as fill dropped_, so written() reports only what the block
    // could carry.
    if (writer_->block != nullptr) block_ = writer_->block(&metadata_, &dropped_);
    if (!block_.empty()) state_ = State::Seeking;
}

void MetadataSplice::DropBlock(const wchar_t* why) {
    if (!metadata_.icc.empty()) dropped_.push_back(std::wstring(L"the ICC profile (") + why + L")");
    if (!metadata_.exif.empty()) dropped_.push_back(std::wstring(L"EXIF (") + why + L")");
    metadata_.icc.clear();
    metadata_.exif.clear();
    block_.clear();
}

// Any answer but At ends the search, so a NeedMore that arrives here counts as no place.
bool MetadataSplice::Place(WritableFile* file, SplicePoint point) {
    std::string head;
    head.swap(head_);
    if (point.kind != SplicePoint::Kind::At) {
        DropBlock(L"the encoder's output has no place for it");
        state_ = State::Passing;
        return head.empty() || file->Write(0, head);
    }
    state_ = State::Placed;
    point_ = point.at;
    const size_t before = static_cast<size_t>(std::min<uint64_t>(point_, head.size()));
    const std::string_view bytes(head);
    return file->Write(0, bytes.substr(0, before)) && file->Write(point_, block_) &&
           (before == head.size() || file->Write(point_ + block_.size(), bytes.substr(before)));
}

// A write that straddles the point is cut in two: with the point at 33 and a block of 100 bytes,
// 10 bytes at 30 become 3 at 30 and 7 at 133.
bool MetadataSplice::WriteMapped(WritableFile* file, uint64_t at, std::string_view bytes) {
    if (state_ != State::Placed) return file->Write(at, bytes);
    const uint64_t shift = block_.size();
    if (at >= point_) return file->Write(at + shift, bytes);
    const size_t before = static_cast<size_t>(std::min<uint64_t>(point_ - at, bytes.size()));
    return file->Write(at, bytes.substr(0, before)) &&
           (before == bytes.size() || file->Write(point_ + shift, bytes.substr(before)));
}

bool MetadataSplice::Write(WritableFile* file, uint64_t at, std::string_view bytes) {
    if (bytes.empty()) return true;
    // The maximum, because a write after seeking back must not shrink the size.
    encodedEnd_ = std::max<uint64_t>(encodedEnd_, at + bytes.size());
    if (state_ == State::Seeking) {
        // What lies within the head's reach goes into it; the rest, once the
        // point is known, to its place.
        const size_t taken = at < kMostHeadBytes ? static_cast<size_t>(std::min<uint64_t>(bytes.size(), kMostHeadBytes - at)) : 0;
        SplicePoint point = SplicePoint::Nowhere();
        if (taken > 0) {
            const size_t end = static_cast<size_t>(at) + taken;
            // A write that starts past the head's end leaves a gap of zeros, which a later write
            // can fill.
            if (head_.size() < end) head_.resize(end, '\0');
            head_.replace(static_cast<size_t>(at), taken, bytes.substr(0, taken));
            point = writer_->point(head_);
            if (point.kind == SplicePoint::Kind::NeedMore && taken == bytes.size()) return true;
        }
        if (!Place(file, point)) return false;
        // Place has already written the taken bytes with the head, so only the rest goes on to
        // WriteMapped.
        at += taken;
        bytes.remove_prefix(taken);
        if (bytes.empty()) return true;
    }
    return WriteMapped(file, at, bytes);
}

std::string MetadataSplice::Read(const ByteSource& file, uint64_t at, uint32_t count) const {
    // Nothing has reached the file yet.
    if (state_ == State::Seeking) return MemoryBytes(head_).Read(at, count);
    if (state_ != State::Placed) return file.Read(at, count);
    const uint64_t shift = block_.size();
    if (at >= point_) return file.Read(at + shift, count);
    const uint32_t before = static_cast<uint32_t>(std::min<uint64_t>(point_ - at, count));
    std::string bytes = file.Read(at, before);
    // Only after a full first part, or bytes from beyond the block would close up a gap.
    if (bytes.size() == before && before < count) bytes += file.Read(point_ + shift, count - before);
    return bytes;
}

bool MetadataSplice::Finish(WritableFile* file) {
    // Output that ended while the point was still sought exists only in head_, and is written here
    // without the block.
    if (state_ == State::Seeking && !Place(file, SplicePoint::Nowhere())) return false;
    return writer_ == nullptr || writer_->finish == nullptr || writer_->finish(file, &metadata_, &dropped_);
}

std::string WithMetadata(const FormatInfo& format, std::string_view encoded, const ImageMetadata& metadata,
                         std::vector<std::wstring>* dropped, size_t piece) {
    MetadataSplice splice(format, metadata);
    MemoryFile file;
    for (size_t at = 0; at < encoded.size(); at += piece) splice.Write(&file, at, encoded.substr(at, piece));
    splice.Finish(&file);
    dropped->insert(dropped->end(), splice.dropped().begin(), splice.dropped().end());
    return file.bytes;
}
