// The player's texts in Traditional Chinese, in the terms of Taiwan's Windows,
// row for row as in English.cpp. A translated word's mnemonic follows it in
// brackets with English's letter ("開啟(&O)"); format texts keep English's
// conversions in English's order.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

// Each row pairs a StringId with its Traditional Chinese text, in the order of StringId's blocks
// from the shared error text through the file dialogs. The diagnostics window's ids (700 to 727)
// have no row here. Format rows keep printf-style conversions in English's order, so
// kMsgSaveFailed still takes the path first and the reason second. %2.2d pads to two digits:
// kFmtElapsedClock with 1, 2, 3 gives "1:02:03". kFmtElapsedDays puts its day count on the first
// line and the three clock fields on the second, split by the \n.
constexpr winui::TextEntry kTexts[] = {
    {kStrError, "錯誤"},

    {kMsgNoCameraFolder, "無法建立相機設定的資料夾。請確認已選取 USB 隨身碟，並已將它連接到電腦。"},
    {kMsgNotFound, "找不到檔案"},
    {kMsgUnknownFormat, "未知的格式"},
    {kMsgNoFrames, "檔案中沒有任何畫格"},
    {kMsgOk, "確定"},
    {kMsgSaveFailed, "無法將畫格儲存為 %s。\n\n%s"},
    {kMsgErrorOpening, "開啟 %s 時發生錯誤"},

    {kAboutCaption, "關於"},
    {kAboutProductName, "TKC 相機檢視器"},
    {kAboutVersion, "版本 %d.%d.%d.%d"},
    {kAboutMaker, "播放 TKC 縮時相機的錄影"},
    {kAboutOk, "確定"},

    {kSetregCaption, "相機設定"},
    {kSetregSwitch, "開關"},
    {kSetregSwitch1, "&1"},
    {kSetregSwitch2, "&2"},
    {kSetregSwitch3, "&3"},
    {kSetregHours, "小時(&H)"},
    {kSetregMinutes, "分鐘(&M)"},
    {kSetregSeconds, "秒(&S)"},
    {kSetregBanding, "防閃爍"},
    {kSetregBandingNone, "無(&N)"},
    {kSetregBanding60, "&60 Hz"},
    {kSetregBanding50, "&50 Hz"},
    {kSetregLooping, "循環錄影(&L)"},
    {kSetregExposureLock, "曝光鎖定(&E)"},
    {kSetregIgnoreDark, "忽略暗畫格"},
    {kSetregFlashDrive, "隨身碟(&F)"},
    {kSetregSetTimeTo, "時間設為(&T)"},
    {kSetregSystemTime, "系統時間"},
    {kSetregSystemTimePlus1, "系統時間 + 1 分鐘"},
    {kSetregSystemTimePlus5, "系統時間 + 5 分鐘"},
    {kSetregResolution, "解析度"},
    {kSetregResolution1280, "1280 x 1024"},
    {kSetregResolution640, "640 x 480"},
    {kSetregResolution320, "320 x 240"},
    {kSetregOk, "確定(&O)"},
    {kSetregCancel, "取消(&C)"},

    {kMainTitle, "Velmor Video Player"},
    {kMainNone, "[無]"},
    {kMainSpeed, "速度"},
    {kMainStatistics, "統計資料"},
    {kMainCaptureInterval, "拍攝間隔"},
    {kMainShutdownDelay, "關機延遲"},
    {kMainElapsedTime, "經過時間"},
    {kMainEventNumber, "事件編號"},
    {kMainDateTime, "日期/時間"},
    {kMainMotionSearch, "動態搜尋"},
    {kMainThreshold, "臨界值"},
    {kMainSearchInactive, "未在搜尋"},
    {kMainSearchForward, "正向搜尋中"},
    {kMainSearchBackward, "反向搜尋中"},
    {kMainFound, "已找到"},
    {kMainSeek, "播放位置"},
    {kMainPlayList, "播放清單"},
    {kMainPrevious, "上一個(&P)"},
    {kMainNext, "下一個(&N)"},
    {kMainClear, "清除(&C)"},

    {kMenuFile, "檔案(&F)"},
    {kMenuOpen, "開啟(&O)"},
    {kMenuSaveCurrent, "儲存目前畫格(&S)"},
    {kMenuExit, "結束(&E)"},
    {kMenuOptions, "選項(&O)"},
    {kMenuCameraSettings, "相機設定(&C)"},
    {kMenuEmbedTimestamp, "嵌入時間戳記(&E)"},
    {kMenuDeblock, "去除區塊雜訊"},
    {kMenuHelp, "說明(&H)"},
    {kMenuAbout, "關於(&A)"},
    {kMenuZoom1X, "1 倍縮放"},
    {kMenuZoom2X, "2 倍縮放"},
    {kMenuZoomVar, "可變縮放"},

    {kHintStop, "停止"},
    {kHintPause, "暫停"},
    {kHintPlayBackward, "反向播放"},
    {kHintBackward1Frame, "後退 1 個畫格"},
    {kHintForward1Frame, "前進 1 個畫格"},
    {kHintPlayForward, "正向播放"},
    {kHintPrevEvent, "上一個事件"},
    {kHintNextEvent, "下一個事件"},
    {kHintSearchBackward, "反向搜尋"},
    {kHintStopSearch, "停止搜尋"},
    {kHintSearchForward, "正向搜尋"},

    {kFmtFrameSize, "%dx%d"},
    {kFmtFrames, "畫格數 = %d"},
    {kFmtFrame, "第 %d 個畫格"},
    {kFmtZoomVariable, "縮放 = 可變"},
    {kFmtZoomWhole, "縮放 = %d"},
    {kFmtZoomFraction, "縮放 = 0.%d"},
    {kFmtElapsedClock, "%d:%2.2d:%2.2d"},
    {kFmtElapsedDays, "%d 天\n%d:%2.2d:%2.2d"},
    {kFmtEventOf, "%d / %d"},
    {kFmtCaptureInterval, "%2.2d:%2.2d:%2.2d"},
    {kFmtStreamElapsed, "經過：%2d:%2.2d:%2.2d.%2.2d"},
    {kFmtLastGood, "最後 2 個正常位置 = 0x%x, 0x%x"},

    {kDlgOpenTitle, "開啟"},
    {kDlgOpenFilter, "AVI 檔案|*.avi"},
    {kDlgSaveTitle, "另存新檔"},
    {kDlgSaveFilter, "JPG 檔案|*.JPG"},
};

}  // namespace

// The returned span views a table with static storage duration, so it stays valid for the whole
// run. Its size is the number of rows above, and it has no terminating sentinel row.
std::span<const winui::TextEntry> TraditionalChineseTexts() {
    // The array converts implicitly to a span covering all of its elements, with the length
    // deduced from the array type.
    return kTexts;
}

}  // namespace ardeno::strings
