#pragma once
// The order of a ".tkm" recording's pictures while its sound plays: eight
// bitmaps, filled ahead of the one on screen, and the sound byte count that
// must play before each waiting picture is shown.
#include <array>
#include <cstddef>
#include <cstdint>

namespace ardeno {

// Bookkeeping only: the window decodes into DecodeSlot() and shows the slots
// handed out by TakeWaiting(). After a start, slot 1 is on screen and slots
// 2..7 wait; each picture the sound asks for frees one slot to decode into.
// At the end of the stream the pictures still waiting are shown in turn
// (the stream's last pictures are not dropped); the sound running dry then
// ends playback.
class TkmRing {
public:
    static constexpr int kSlots = 8;

    // `decoded` pictures went into slots 0.. in order (the stream may have
    // ended before the eighth); `counts[s]` is the sound in front of the
    // picture in slot s. Returns the slot to show (1), or -1 when fewer than
    // two pictures came: nothing to play.
    int Started(int decoded, const std::array<int32_t, kSlots>& counts);

    int DecodeSlot() const { return decodeSlot_; }
    bool Ended() const { return ended_; }
    bool HasWaiting() const { return waiting_ > 0; }
    // The sound that plays while the picture before it shows.
    int32_t WaitingAudioCount() const { return audio_[static_cast<size_t>(displaySlot_)]; }

    // One more picture went into DecodeSlot(), with `count` sound bytes in
    // front of it (they play while the picture before it shows).
    void Decoded(int32_t count);
    // The stream ended where the next picture would be; `count` is the
    // sound after its last picture, if any.
    void EndReached(int32_t count);
    // The next waiting picture's slot, now to be shown.
    int TakeWaiting();
    // A step or seek put a picture into slot 0 and showed it.
    void ShownAlone() { displaySlot_ = 0; }

private:
    std::array<int32_t, kSlots> audio_{};
    int decodeSlot_ = 0;
    int displaySlot_ = 0;
    int waiting_ = 0;
    bool ended_ = false;
};

}  // namespace ardeno
