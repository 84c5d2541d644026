// The pixels a run holds at once, decoded and filtered, against --memory:
// an input is started when what it will hold fits beside what is held, or
// when nothing is held (one larger than the whole budget is then converted
// alone, row by row). Reservations are made before a file is opened, from
// the size its header declares, settled once it is open, and released as
// its buffers go. Not locked: the batch guards it.
#ifndef QUARVELTON_HOST_RUN_MEMORY_BUDGET_H
#define QUARVELTON_HOST_RUN_MEMORY_BUDGET_H

#include <stdint.h>

class MemoryBudget {
   public:
    explicit MemoryBudget(uint64_t limit) : limit_(limit) {}

    // Sets `bytes` aside when they fit beside what is held, or when nothing is.
    bool Reserve(uint64_t bytes) {
        if (held_ != 0 && held_ + bytes > limit_) return false;
        held_ += bytes;
        return true;
    }
    // Replaces a reservation of `reserved` bytes by one of `actual`.
    void Settle(uint64_t reserved, uint64_t actual) { held_ = held_ - reserved + actual; }
    void Release(uint64_t bytes) { held_ -= bytes; }

    bool Fits(uint64_t bytes) const { return bytes <= limit_; }
    uint64_t limit() const { return limit_; }

   private:
    uint64_t limit_;
    uint64_t held_ = 0;
};

#endif
