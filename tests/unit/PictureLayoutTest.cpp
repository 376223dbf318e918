#include <gtest/gtest.h>

#include <cstdint>

#include "player/PictureLayout.h"
#include "player/PictureTexts.h"

namespace ardeno {
namespace {

TEST(PictureLayoutTest, ZoomSizesThePictureFromTheFrame) {
    EXPECT_EQ(ZoomedImageSize({1280, 1024}, 50), (Size{640, 512}));
    EXPECT_EQ(ZoomedImageSize({1280, 1024}, 100), (Size{1280, 1024}));
    EXPECT_EQ(ZoomedImageSize({1280, 1024}, 200), (Size{2560, 2048}));
    EXPECT_EQ(ZoomedImageSize({321, 241}, 50), (Size{160, 120}));  // halves round down
    EXPECT_EQ(ZoomedImageSize({321, 241}, 200), (Size{642, 482}));
    // No frame size known yet.
    EXPECT_EQ(ZoomedImageSize({0, 0}, 50), (Size{640, 480}));
    EXPECT_EQ(ZoomedImageSize({320, 0}, 200), (Size{640, 480}));
    // A size that would not fit in 32 bits after zooming stays positive.
    Size huge = ZoomedImageSize({INT32_MAX / 2 + 7, 10}, 200);
    EXPECT_EQ(huge.width, INT32_MAX);
    EXPECT_EQ(huge.height, 20);
}

TEST(PictureLayoutTest, CentreImagePlacesThePictureInTheScrollBox) {
    // Variable zoom: the picture covers the client area whatever its size.
    EXPECT_EQ(CentreImage({701, 517}, {1280, 1024}, 0), (Rect{0, 0, 701, 517}));
    EXPECT_EQ(CentreImage({701, 517}, {160, 120}, 0), (Rect{0, 0, 701, 517}));
    // Smaller picture: centred, odd differences rounding down.
    EXPECT_EQ(CentreImage({701, 517}, {640, 480}, 100), (Rect{30, 18, 640, 480}));
    // Larger along one axis: that axis starts at 0 and scrolls.
    EXPECT_EQ(CentreImage({701, 517}, {640, 512}, 50), (Rect{30, 2, 640, 512}));
    EXPECT_EQ(CentreImage({701, 517}, {1280, 480}, 200), (Rect{0, 18, 1280, 480}));
    EXPECT_EQ(CentreImage({701, 517}, {2560, 2048}, 200), (Rect{0, 0, 2560, 2048}));
    EXPECT_EQ(CentreImage({640, 480}, {640, 480}, 100), (Rect{0, 0, 640, 480}));
}

TEST(PictureLayoutTest, LeftClickCyclesTheZoomAndTheStatusFollows) {
    EXPECT_EQ(NextClickZoom(50), 100);
    EXPECT_EQ(NextClickZoom(100), 200);
    EXPECT_EQ(NextClickZoom(200), 50);
    EXPECT_EQ(NextClickZoom(0), 0);
    EXPECT_EQ(NextClickZoom(75), 75);

    // A 1280 x 1024 recording at zoom 50 reads "Zoom = 0.50"; a click makes
    // it 1280 x 1024 at "Zoom = 1".
    ZoomText half = ZoomTextFor(50);
    EXPECT_EQ(half.form, ZoomTextForm::kFraction);
    EXPECT_EQ(half.value, 50);
    int32_t zoom = NextClickZoom(50);
    EXPECT_EQ(ZoomedImageSize({1280, 1024}, zoom), (Size{1280, 1024}));
    ZoomText whole = ZoomTextFor(zoom);
    EXPECT_EQ(whole.form, ZoomTextForm::kWhole);
    EXPECT_EQ(whole.value, 1);
    EXPECT_EQ(ZoomTextFor(200).value, 2);
    EXPECT_EQ(ZoomTextFor(0).form, ZoomTextForm::kVariable);
}

TEST(PictureTextsTest, ElapsedTimeTakesTheDaysFormFromADayOn) {
    ElapsedTime below = SplitElapsedTime(86399);
    EXPECT_FALSE(below.withDays);
    EXPECT_EQ(ElapsedClockText(below), "23:59:59");
    EXPECT_EQ(ElapsedClockText(SplitElapsedTime(3725)), "1:02:05");

    ElapsedTime day = SplitElapsedTime(90061);
    EXPECT_TRUE(day.withDays);
    EXPECT_EQ(day.days, 1);
    EXPECT_EQ(ElapsedClockText(day), "1:01:01");
    ElapsedTime exact = SplitElapsedTime(86400 * 3);
    EXPECT_TRUE(exact.withDays);
    EXPECT_EQ(exact.days, 3);
    EXPECT_EQ(ElapsedClockText(exact), "0:00:00");

    // A camera clock set back gives no negative time; an absurd one no overflow.
    EXPECT_EQ(ElapsedClockText(SplitElapsedTime(-5)), "0:00:00");
    EXPECT_GT(SplitElapsedTime(INT64_MAX).days, 0);

    StreamElapsed t = SplitCentiseconds(3723456);  // 10:20:34.56
    EXPECT_EQ(t.hours, 10);
    EXPECT_EQ(t.minutes, 20);
    EXPECT_EQ(t.seconds, 34);
    EXPECT_EQ(t.hundredths, 56);
    EXPECT_EQ(SplitCentiseconds(int64_t{1} << 48).hours, 781874935);  // the largest stamp still fits
}

// The designed sizes of the controls FormResize reads.
MainWindowControls DesignedControls() {
    MainWindowControls c;
    c.pnlPlayCtrl = {0, 0, 232, 28};
    c.gbSeek = {4, 0, 500, 45};
    c.statusBar = {0, 0, 1029, 19};
    c.gbPlayRate = {0, 0, 57, 100};
    c.gbStats = {0, 0, 125, 180};
    c.gbMotion = {0, 0, 125, 300};
    c.pnlWhere = {4, 14, 492, 26};
    c.gbPlayList = {0, 0, 250, 150};
    c.lbPlayList = {4, 16, 242, 80};
    c.lblFilePath = {4, 100, 242, 13};
    c.pnlPLControls = {4, 117, 242, 28};
    return c;
}

TEST(PictureLayoutTest, FormResizeLaysOutTheAviWindow) {
    MainWindowControls c = DesignedControls();
    LayOutMainWindow({1029, 667}, MainLayoutKind::AviOrNone, c);
    EXPECT_EQ(c.scrollBox, (Rect{4, 4, 706, 559}));
    EXPECT_EQ(c.pnlPlayCtrl, (Rect{241, 567, 232, 28}));  // centred under the picture
    EXPECT_EQ(c.gbSeek, (Rect{4, 599, 706, 45}));
    EXPECT_EQ(c.gbPlayRate, (Rect{710, 4, 57, 559}));
    EXPECT_EQ(c.lblRate.left, 710);
    EXPECT_EQ(c.lblRate.top, 567);
    EXPECT_EQ(c.gbStats, (Rect{771, 4, 125, 180}));
    EXPECT_EQ(c.gbMotion, (Rect{900, 4, 125, 300}));
    EXPECT_EQ(c.pnlWhere.width, 698);
    // A tall window: the play list never grows beyond 200.
    EXPECT_EQ(c.gbPlayList, (Rect{771, 308, 250, 200}));
    EXPECT_EQ(c.lbPlayList, (Rect{4, 16, 242, 131}));
    EXPECT_EQ(c.lblFilePath.top, 151);
    EXPECT_EQ(c.pnlPLControls.top, 168);

    // A short one: the play list ends 4 pixels above the client's bottom.
    LayOutMainWindow({1029, 450}, MainLayoutKind::AviOrNone, c);
    EXPECT_EQ(c.gbPlayList, (Rect{771, 308, 250, 138}));
    EXPECT_EQ(c.lbPlayList.height, 69);
    EXPECT_EQ(c.pnlPLControls.top, 106);

    // Far below the minimum size nothing gets a negative size.
    LayOutMainWindow({100, 60}, MainLayoutKind::AviOrNone, c);
    EXPECT_EQ(c.scrollBox.width, 0);
    EXPECT_EQ(c.scrollBox.height, 0);
    EXPECT_EQ(c.gbPlayList.height, 0);
    EXPECT_EQ(c.lbPlayList.height, 0);
    EXPECT_EQ(c.pnlWhere.width, 0);
}

TEST(PictureLayoutTest, FormResizeLaysOutTheStreamKinds) {
    MainWindowControls m4v = DesignedControls();
    LayOutMainWindow({1029, 667}, MainLayoutKind::M4v, m4v);
    EXPECT_EQ(m4v.scrollBox, (Rect{4, 4, 747, 559}));  // room left for the play list
    EXPECT_EQ(m4v.pnlPlayCtrl, (Rect{261, 567, 232, 28}));
    EXPECT_EQ(m4v.gbSeek.top, 599);
    EXPECT_EQ(m4v.gbSeek.width, 500);  // only the AVI layout sizes it
    EXPECT_EQ(m4v.gbPlayRate, DesignedControls().gbPlayRate);
    // The play list right of the picture, whatever size the window had
    // when an AVI recording laid it out.
    EXPECT_EQ(m4v.gbPlayList, (Rect{767, 4, 250, 200}));
    EXPECT_LE(m4v.pnlPLControls.Bottom(), m4v.gbPlayList.height);

    MainWindowControls tkm = DesignedControls();
    LayOutMainWindow({1029, 667}, MainLayoutKind::Tkm, tkm);
    EXPECT_EQ(tkm.scrollBox, (Rect{4, 4, 1013, 559}));
    EXPECT_EQ(tkm.pnlPlayCtrl, (Rect{394, 567, 232, 28}));
}

}  // namespace
}  // namespace ardeno
