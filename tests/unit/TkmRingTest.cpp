#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "player/TkmRing.h"

namespace ardeno {
namespace {

// Shows the waiting pictures one by one, decoding one more ahead of each
// while the stream lasts: the slots shown, in order.
std::vector<int> PlayOut(TkmRing& ring, int picturesLeft) {
    std::vector<int> shown;
    for (int guard = 0; guard < 100; ++guard) {
        if (!ring.Ended()) {
            if (picturesLeft-- > 0) {
                ring.Decoded(100 + guard);
            } else {
                ring.EndReached(7);
            }
        }
        if (!ring.HasWaiting()) break;
        shown.push_back(ring.TakeWaiting());
    }
    return shown;
}

TEST(TkmRing, PicturesShowInDecodeOrderAndTheStreamsLastOnesAreNotDropped) {
    TkmRing ring;
    std::array<int32_t, TkmRing::kSlots> counts = {0, 11, 12, 13, 14, 15, 16, 17};
    ASSERT_EQ(1, ring.Started(8, counts));
    EXPECT_FALSE(ring.Ended());
    // The sound in front of slot 3 plays while slot 2 waits.
    EXPECT_EQ(13, ring.WaitingAudioCount());
    EXPECT_EQ(0, ring.DecodeSlot());
    // Slots 2..7 wait; three more pictures go into 0, 1, 2 as they are shown.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 0, 1, 2}), PlayOut(ring, 3));
    EXPECT_TRUE(ring.Ended());

    // A stream shorter than the ring: its five pictures, then the end.
    TkmRing shortRing;
    ASSERT_EQ(1, shortRing.Started(5, counts));
    EXPECT_TRUE(shortRing.Ended());
    EXPECT_EQ((std::vector<int>{2, 3, 4}), PlayOut(shortRing, 10));
    // Each picture waits for the sound decoded with the one after it; the
    // stream's last picture for the sound after it, if any.
    TkmRing endCount;
    endCount.Started(8, counts);
    endCount.Decoded(40);    // into slot 0: its sound plays while slot 7 shows
    endCount.EndReached(9);  // the sound after slot 0, the last picture
    for (int i = 0; i < 5; ++i) endCount.TakeWaiting();
    EXPECT_EQ(40, endCount.WaitingAudioCount());
    EXPECT_EQ(7, endCount.TakeWaiting());
    EXPECT_EQ(9, endCount.WaitingAudioCount());
    EXPECT_EQ(0, endCount.TakeWaiting());
    EXPECT_FALSE(endCount.HasWaiting());

    // Fewer than two pictures: nothing to play.
    TkmRing none;
    EXPECT_EQ(-1, none.Started(1, counts));
    EXPECT_FALSE(none.HasWaiting());
}

}  // namespace
}  // namespace ardeno
