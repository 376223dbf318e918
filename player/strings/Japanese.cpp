// The player's texts in Japanese, in the terms of Japanese Windows, row for row
// as in English.cpp. A translated word's mnemonic follows it in brackets with
// English's letter ("開く(&O)"); format texts keep English's conversions in
// English's order.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

// Some texts stay the same as English's: the window title, "OK", the numeric mnemonics "&1" to
// "&3", "&60 Hz", "&50 Hz", "&OK" and the resolutions, which carry no words. Format rows move the
// conversions within the sentence but keep their order. kFmtElapsedDays with 2, 3, 4, 5 gives "2
// 日", a line break, then "3:04:05", and kFmtEventOf with 3 and 10 gives "3 / 10". The texts are
// narrow literals outside ASCII, so the bytes stored depend on the compiler's execution character
// set.
constexpr winui::TextEntry kTexts[] = {
    {kStrError, "エラー"},

    {kMsgNoCameraFolder,
     "カメラ設定用のフォルダーを作成できませんでした。USB メモリを選択し、PC に接続していることを確認してください。"},
    {kMsgNotFound, "ファイルが見つかりません"},
    {kMsgUnknownFormat, "不明な形式"},
    {kMsgNoFrames, "ファイルにフレームがありません"},
    {kMsgOk, "OK"},
    {kMsgSaveFailed, "フレームを %s として保存できませんでした。\n\n%s"},
    {kMsgErrorOpening, "%s を開けませんでした"},

    {kAboutCaption, "バージョン情報"},
    {kAboutProductName, "TKC カメラ用ビューアー"},
    {kAboutVersion, "バージョン %d.%d.%d.%d"},
    {kAboutMaker, "TKC タイムラプス カメラの録画を再生します"},
    {kAboutOk, "OK"},

    {kSetregCaption, "カメラ設定"},
    {kSetregSwitch, "スイッチ"},
    {kSetregSwitch1, "&1"},
    {kSetregSwitch2, "&2"},
    {kSetregSwitch3, "&3"},
    {kSetregHours, "時間(&H)"},
    {kSetregMinutes, "分(&M)"},
    {kSetregSeconds, "秒(&S)"},
    {kSetregBanding, "フリッカー低減"},
    {kSetregBandingNone, "なし(&N)"},
    {kSetregBanding60, "&60 Hz"},
    {kSetregBanding50, "&50 Hz"},
    {kSetregLooping, "ループ録画(&L)"},
    {kSetregExposureLock, "露出ロック(&E)"},
    {kSetregIgnoreDark, "暗いフレームを無視"},
    {kSetregFlashDrive, "USB メモリ(&F)"},
    {kSetregSetTimeTo, "時刻設定(&T)"},
    {kSetregSystemTime, "システム時刻"},
    {kSetregSystemTimePlus1, "システム時刻 + 1 分"},
    {kSetregSystemTimePlus5, "システム時刻 + 5 分"},
    {kSetregResolution, "解像度"},
    {kSetregResolution1280, "1280 x 1024"},
    {kSetregResolution640, "640 x 480"},
    {kSetregResolution320, "320 x 240"},
    {kSetregOk, "&OK"},
    {kSetregCancel, "キャンセル(&C)"},

    {kMainTitle, "Velmor Video Player"},
    {kMainNone, "[なし]"},
    {kMainSpeed, "速度"},
    {kMainStatistics, "統計情報"},
    {kMainCaptureInterval, "撮影間隔"},
    {kMainShutdownDelay, "シャットダウン遅延"},
    {kMainElapsedTime, "経過時間"},
    {kMainEventNumber, "イベント番号"},
    {kMainDateTime, "日付/時刻"},
    {kMainMotionSearch, "モーション検索"},
    {kMainThreshold, "しきい値"},
    {kMainSearchInactive, "検索停止中"},
    {kMainSearchForward, "順方向に検索中"},
    {kMainSearchBackward, "逆方向に検索中"},
    {kMainFound, "見つかりました"},
    {kMainSeek, "再生位置"},
    {kMainPlayList, "プレイリスト"},
    {kMainPrevious, "前へ(&P)"},
    {kMainNext, "次へ(&N)"},
    {kMainClear, "クリア(&C)"},

    {kMenuFile, "ファイル(&F)"},
    {kMenuOpen, "開く(&O)"},
    {kMenuSaveCurrent, "現在のフレームを保存(&S)"},
    {kMenuExit, "終了(&E)"},
    {kMenuOptions, "オプション(&O)"},
    {kMenuCameraSettings, "カメラ設定(&C)"},
    {kMenuEmbedTimestamp, "タイムスタンプを埋め込む(&E)"},
    {kMenuDeblock, "ブロックノイズ除去"},
    {kMenuHelp, "ヘルプ(&H)"},
    {kMenuAbout, "バージョン情報(&A)"},
    {kMenuZoom1X, "1 倍ズーム"},
    {kMenuZoom2X, "2 倍ズーム"},
    {kMenuZoomVar, "可変ズーム"},

    {kHintStop, "停止"},
    {kHintPause, "一時停止"},
    {kHintPlayBackward, "逆再生"},
    {kHintBackward1Frame, "1 フレーム戻る"},
    {kHintForward1Frame, "1 フレーム進む"},
    {kHintPlayForward, "再生"},
    {kHintPrevEvent, "前のイベント"},
    {kHintNextEvent, "次のイベント"},
    {kHintSearchBackward, "逆方向に検索"},
    {kHintStopSearch, "検索を停止"},
    {kHintSearchForward, "順方向に検索"},

    {kFmtFrameSize, "%dx%d"},
    {kFmtFrames, "フレーム数 = %d"},
    {kFmtFrame, "フレーム %d"},
    {kFmtZoomVariable, "倍率 = 可変"},
    {kFmtZoomWhole, "倍率 = %d"},
    {kFmtZoomFraction, "倍率 = 0.%d"},
    {kFmtElapsedClock, "%d:%2.2d:%2.2d"},
    {kFmtElapsedDays, "%d 日\n%d:%2.2d:%2.2d"},
    {kFmtEventOf, "%d / %d"},
    {kFmtCaptureInterval, "%2.2d:%2.2d:%2.2d"},
    {kFmtStreamElapsed, "経過: %2d:%2.2d:%2.2d.%2.2d"},
    {kFmtLastGood, "最後の正常位置 2 つ = 0x%x, 0x%x"},

    {kDlgOpenTitle, "開く"},
    {kDlgOpenFilter, "AVI ファイル|*.avi"},
    {kDlgSaveTitle, "名前を付けて保存"},
    {kDlgSaveFilter, "JPG ファイル|*.JPG"},
};

}  // namespace

// Returns the whole table as a span over static storage, so it stays valid once PlayerStrings
// registers it under winui::Language::kJapanese.
std::span<const winui::TextEntry> JapaneseTexts() {
    // The span takes its size from the array's type, so rows added to the table need no change
    // here.
    return kTexts;
}

}  // namespace ardeno::strings
