/*
 * Gathers an image's distinct colours in a hash table, then sorts them and stores each one's place
 * beside its key. IndexOf gives real indices only after Finish.
 */
#include "host/codec/palette.h"

#include <algorithm>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

size_t Palette::Slot(uint32_t colour) const {
    size_t slot = (colour * 2654435761u) >> 22;  // the top 10 bits: kSlots
    while (used_[slot] && keys_[slot] != colour) slot = (slot + 1) % kSlots;
    return slot;
}

void Palette::Start() {
    keys_.assign(kSlots, 0);
    used_.assign(kSlots, 0);
    index_.assign(kSlots, 0);
    colours_.clear();
    last_ = 0;
}

bool Palette::Add(const uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const uint32_t colour = ColourAt(pixels) | kOpaque;
        if (colour == last_) continue;  // runs of one colour are common
        last_ = colour;
        const size_t slot = Slot(colour);
        if (used_[slot]) continue;
        // Reached only by a new colour, so exactly 256 pass and the 257th fails.
        if (colours_.size() == kMostColours) {
            colours_.clear();
            return false;
        }
        used_[slot] = 1;
        keys_[slot] = colour;
        colours_.push_back(colour);
    }
    return true;
}

void Palette::Finish() {
    std::sort(colours_.begin(), colours_.end());
    // Waits for the sort, which settles the places; the highest, 255, still fits a byte.
    for (size_t i = 0; i < colours_.size(); ++i) index_[Slot(colours_[i])] = static_cast<uint8_t>(i);
}

bool Palette::Collect(const uint8_t* pixels, size_t count) {
    Start();
    if (!Add(pixels, count)) return false;
    Finish();
    return true;
}

uint8_t Palette::IndexOf(uint32_t colour) const { return index_[Slot(colour | kOpaque)]; }
