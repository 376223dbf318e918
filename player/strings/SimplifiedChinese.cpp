// The player's texts in Simplified Chinese, in the terms of mainland China's
// Windows, row for row as in English.cpp. A translated word's mnemonic follows
// it in brackets with English's letter ("打开(&O)"); format texts keep English's
// conversions in English's order.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

// kFmtFrame wraps the number, so 7 gives "第 7 帧". kFmtStreamElapsed uses a full-width colon, and
// its %2d pads the hours with a space rather than a zero, so 1, 2, 3, 4 gives "经过： 1:02:03.04".
// kSetregOk translates the word and keeps English's O, "确定(&O)". Rows with nothing to translate,
// such as the title and the resolutions, stay identical to English's.
constexpr winui::TextEntry kTexts[] = {
    {kStrError, "错误"},

    {kMsgNoCameraFolder, "无法创建相机设置的文件夹。请确认已选择 U 盘，并已将其连接到电脑。"},
    {kMsgNotFound, "找不到文件"},
    {kMsgUnknownFormat, "未知格式"},
    {kMsgNoFrames, "文件中没有任何帧"},
    {kMsgOk, "确定"},
    {kMsgSaveFailed, "无法将帧保存为 %s。\n\n%s"},
    {kMsgErrorOpening, "打开 %s 时出错"},

    {kAboutCaption, "关于"},
    {kAboutProductName, "TKC 相机查看器"},
    {kAboutVersion, "版本 %d.%d.%d.%d"},
    {kAboutMaker, "播放 TKC 延时相机的录像"},
    {kAboutOk, "确定"},

    {kSetregCaption, "相机设置"},
    {kSetregSwitch, "开关"},
    {kSetregSwitch1, "&1"},
    {kSetregSwitch2, "&2"},
    {kSetregSwitch3, "&3"},
    {kSetregHours, "小时(&H)"},
    {kSetregMinutes, "分钟(&M)"},
    {kSetregSeconds, "秒(&S)"},
    {kSetregBanding, "防闪烁"},
    {kSetregBandingNone, "无(&N)"},
    {kSetregBanding60, "&60 Hz"},
    {kSetregBanding50, "&50 Hz"},
    {kSetregLooping, "循环录像(&L)"},
    {kSetregExposureLock, "曝光锁定(&E)"},
    {kSetregIgnoreDark, "忽略暗帧"},
    {kSetregFlashDrive, "U 盘(&F)"},
    {kSetregSetTimeTo, "时间设为(&T)"},
    {kSetregSystemTime, "系统时间"},
    {kSetregSystemTimePlus1, "系统时间 + 1 分钟"},
    {kSetregSystemTimePlus5, "系统时间 + 5 分钟"},
    {kSetregResolution, "分辨率"},
    {kSetregResolution1280, "1280 x 1024"},
    {kSetregResolution640, "640 x 480"},
    {kSetregResolution320, "320 x 240"},
    {kSetregOk, "确定(&O)"},
    {kSetregCancel, "取消(&C)"},

    {kMainTitle, "Velmor Video Player"},
    {kMainNone, "[无]"},
    {kMainSpeed, "速度"},
    {kMainStatistics, "统计信息"},
    {kMainCaptureInterval, "拍摄间隔"},
    {kMainShutdownDelay, "关机延迟"},
    {kMainElapsedTime, "经过时间"},
    {kMainEventNumber, "事件编号"},
    {kMainDateTime, "日期/时间"},
    {kMainMotionSearch, "动态搜索"},
    {kMainThreshold, "阈值"},
    {kMainSearchInactive, "未在搜索"},
    {kMainSearchForward, "正向搜索中"},
    {kMainSearchBackward, "反向搜索中"},
    {kMainFound, "已找到"},
    {kMainSeek, "播放位置"},
    {kMainPlayList, "播放列表"},
    {kMainPrevious, "上一个(&P)"},
    {kMainNext, "下一个(&N)"},
    {kMainClear, "清除(&C)"},

    {kMenuFile, "文件(&F)"},
    {kMenuOpen, "打开(&O)"},
    {kMenuSaveCurrent, "保存当前帧(&S)"},
    {kMenuExit, "退出(&E)"},
    {kMenuOptions, "选项(&O)"},
    {kMenuCameraSettings, "相机设置(&C)"},
    {kMenuEmbedTimestamp, "嵌入时间戳(&E)"},
    {kMenuDeblock, "去除块效应"},
    {kMenuHelp, "帮助(&H)"},
    {kMenuAbout, "关于(&A)"},
    {kMenuZoom1X, "1 倍缩放"},
    {kMenuZoom2X, "2 倍缩放"},
    {kMenuZoomVar, "可变缩放"},

    {kHintStop, "停止"},
    {kHintPause, "暂停"},
    {kHintPlayBackward, "反向播放"},
    {kHintBackward1Frame, "后退 1 帧"},
    {kHintForward1Frame, "前进 1 帧"},
    {kHintPlayForward, "正向播放"},
    {kHintPrevEvent, "上一个事件"},
    {kHintNextEvent, "下一个事件"},
    {kHintSearchBackward, "反向搜索"},
    {kHintStopSearch, "停止搜索"},
    {kHintSearchForward, "正向搜索"},

    {kFmtFrameSize, "%dx%d"},
    {kFmtFrames, "帧数 = %d"},
    {kFmtFrame, "第 %d 帧"},
    {kFmtZoomVariable, "缩放 = 可变"},
    {kFmtZoomWhole, "缩放 = %d"},
    {kFmtZoomFraction, "缩放 = 0.%d"},
    {kFmtElapsedClock, "%d:%2.2d:%2.2d"},
    {kFmtElapsedDays, "%d 天\n%d:%2.2d:%2.2d"},
    {kFmtEventOf, "%d / %d"},
    {kFmtCaptureInterval, "%2.2d:%2.2d:%2.2d"},
    {kFmtStreamElapsed, "经过：%2d:%2.2d:%2.2d.%2.2d"},
    {kFmtLastGood, "最后 2 个正常位置 = 0x%x, 0x%x"},

    {kDlgOpenTitle, "打开"},
    {kDlgOpenFilter, "AVI 文件|*.avi"},
    {kDlgSaveTitle, "另存为"},
    {kDlgSaveFilter, "JPG 文件|*.JPG"},
};

}  // namespace

// Returns the whole table as a span over static storage, so it stays valid once PlayerStrings
// registers it under winui::Language::kSimplifiedChinese.
std::span<const winui::TextEntry> SimplifiedChineseTexts() {
    // The span takes its size from the array's type, so rows added to the table need no change
    // here.
    return kTexts;
}

}  // namespace ardeno::strings
