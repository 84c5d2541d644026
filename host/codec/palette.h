// The colours of an image when 256 or fewer: such an image is written as an
// indexed PNG, which holds the same pixels in a third of the bytes before
// compression and comes out markedly smaller after it. A light view (red,
// green or blue) never has more than 256 colours.
#ifndef QUARVELTON_HOST_PALETTE_H
#define QUARVELTON_HOST_PALETTE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

// A colour as the rows hold it: blue, green, red, alpha from the low byte up.
inline uint32_t ColourAt(const uint8_t* pixel) {
    return uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16 | uint32_t{pixel[3]} << 24;
}

class Palette {
   public:
    static constexpr size_t kMostColours = 256;

    // The palette of `count` opaque pixels of 4 bytes (blue, green, red,
    // alpha taken as 255), in ascending order of colour, so that neighbouring
    // shades get neighbouring indices. False, with the palette left empty,
    // when they have more than 256 colours.
    bool Collect(const uint8_t* pixels, size_t count);

    // The same a row at a time: Start, Add each row (false once there are
    // more than 256 colours, the palette then left empty), Finish.
    void Start();
    bool Add(const uint8_t* pixels, size_t count);
    void Finish();

    const std::vector<uint32_t>& colours() const { return colours_; }
    // The index of a colour of the palette (its alpha taken as 255).
    uint8_t IndexOf(uint32_t colour) const;

   private:
    // Open addressing over the colours seen: a few times the most there can be.
    static constexpr size_t kSlots = 1024;
    size_t Slot(uint32_t colour) const;

    std::vector<uint32_t> colours_;
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> used_, index_;
    uint32_t last_ = 0;  // the colour added last; never an opaque one at the start
};

#endif
