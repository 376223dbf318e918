#include "player/TkmRing.h"

namespace ardeno {

namespace {

int Before(int slot) {
    return (slot + TkmRing::kSlots - 1) % TkmRing::kSlots;
}

}  // namespace

int TkmRing::Started(int decoded, const std::array<int32_t, kSlots>& counts) {
    // Each slot's count is the sound that plays while the slot before it shows.
    for (int slot = 1; slot < kSlots; ++slot) audio_[static_cast<size_t>(slot - 1)] = counts[static_cast<size_t>(slot)];
    audio_[kSlots - 1] = 0;
    ended_ = decoded < kSlots;
    if (decoded < 2) {
        waiting_ = 0;
        return -1;
    }
    // Slot 0 was on screen before; it is the first decoded into again.
    decodeSlot_ = 0;
    displaySlot_ = 2;
    waiting_ = decoded - 2;
    return 1;
}

void TkmRing::Decoded(int32_t count) {
    audio_[static_cast<size_t>(Before(decodeSlot_))] = count;
    decodeSlot_ = (decodeSlot_ + 1) % kSlots;
    ++waiting_;
}

void TkmRing::EndReached(int32_t count) {
    if (!ended_) audio_[static_cast<size_t>(Before(decodeSlot_))] = count;
    ended_ = true;
}

int TkmRing::TakeWaiting() {
    const int slot = displaySlot_;
    displaySlot_ = (displaySlot_ + 1) % kSlots;
    --waiting_;
    return slot;
}

}  // namespace ardeno
