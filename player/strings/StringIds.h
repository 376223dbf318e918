#pragma once
// The ids of every text the player's windows show. An id is stable: a text
// keeps its number, and a new text takes the next free number of its
// window's block.

namespace ardeno::strings {

enum StringId : int {
    // Shared by several windows.
    kStrError = 1,

    // Messages of the message window.
    kMsgNoCameraFolder = 100,
    kMsgNotFound = 101,
    kMsgUnknownFormat = 102,
    kMsgNoFrames = 103,
    kMsgOk = 104,
    // A frame that could not be saved: the file's path, then the system's reason.
    kMsgSaveFailed = 105,
    // A stream recording that cannot be opened: its path.
    kMsgErrorOpening = 106,

    // The about box (TAboutBox).
    kAboutCaption = 200,
    kAboutProductName = 201,
    kAboutVersion = 202,
    kAboutMaker = 203,
    kAboutOk = 204,

    // The camera settings dialog (TfrmSetCamReg).
    kSetregCaption = 300,
    kSetregSwitch = 301,
    kSetregSwitch1 = 302,
    kSetregSwitch2 = 303,
    kSetregSwitch3 = 304,
    kSetregHours = 305,
    kSetregMinutes = 306,
    kSetregSeconds = 307,
    kSetregBanding = 308,
    kSetregBandingNone = 309,
    kSetregBanding60 = 310,
    kSetregBanding50 = 311,
    kSetregLooping = 312,
    kSetregExposureLock = 313,
    kSetregIgnoreDark = 314,
    kSetregFlashDrive = 315,
    kSetregSetTimeTo = 316,
    kSetregSystemTime = 317,
    kSetregSystemTimePlus1 = 318,
    kSetregSystemTimePlus5 = 319,
    kSetregResolution = 320,
    kSetregResolution1280 = 321,
    kSetregResolution640 = 322,
    kSetregResolution320 = 323,
    kSetregOk = 324,
    kSetregCancel = 325,

    // The main window (TfrmQXMain).
    kMainTitle = 500,
    kMainNone = 501,
    kMainSpeed = 502,
    kMainStatistics = 503,
    kMainCaptureInterval = 504,
    kMainShutdownDelay = 505,
    kMainElapsedTime = 506,
    kMainEventNumber = 507,
    kMainDateTime = 508,
    kMainMotionSearch = 509,
    kMainThreshold = 510,
    kMainSearchInactive = 511,
    kMainSearchForward = 512,
    kMainSearchBackward = 513,
    kMainFound = 514,
    kMainSeek = 515,
    kMainPlayList = 516,
    kMainPrevious = 517,
    kMainNext = 518,
    kMainClear = 519,

    // Its menus and the picture's popup menu.
    kMenuFile = 530,
    kMenuOpen = 531,
    kMenuSaveCurrent = 532,
    kMenuExit = 533,
    kMenuOptions = 534,
    kMenuCameraSettings = 535,
    kMenuEmbedTimestamp = 536,
    kMenuDeblock = 537,
    kMenuHelp = 538,
    kMenuAbout = 539,
    kMenuZoom1X = 540,
    kMenuZoom2X = 541,
    kMenuZoomVar = 542,

    // Hints of the speed buttons.
    kHintStop = 550,
    kHintPause = 551,
    kHintPlayBackward = 552,
    kHintBackward1Frame = 553,
    kHintForward1Frame = 554,
    kHintPlayForward = 555,
    kHintPrevEvent = 556,
    kHintNextEvent = 557,
    kHintSearchBackward = 558,
    kHintStopSearch = 559,
    kHintSearchForward = 560,

    // Texts set by code: status panels, labels.
    kFmtFrameSize = 570,
    kFmtFrames = 571,
    kFmtFrame = 572,
    kFmtZoomVariable = 573,
    kFmtZoomWhole = 574,
    kFmtZoomFraction = 575,
    kFmtElapsedClock = 576,
    kFmtElapsedDays = 577,
    kFmtEventOf = 578,
    kFmtCaptureInterval = 579,
    kFmtStreamElapsed = 580,
    kFmtLastGood = 581,

    // The standard file dialogs.
    kDlgOpenTitle = 590,
    kDlgOpenFilter = 591,
    kDlgSaveTitle = 592,
    kDlgSaveFilter = 593,

    // The diagnostics window (TfrmDiags).
    kDiagsCaption = 700,
    kDiagsGroup = 701,
    kDiagsShowExpo = 702,
    kDiagsShowTimes = 703,
    kDiagsDumpRtcData = 704,
    kDiagsDeblockMethod = 705,
    kDiagsDeblockNone = 706,
    kDiagsDeblockLpf = 707,
    kDiagsDeblockTkc = 708,
    kDiagsForceBw = 709,
    kDiagsShowBadFrames = 710,
    kDiagsReportAllFrames = 711,
    kDiagsCheckSpuriousEoi = 712,
    kDiagsPauseOnStop = 713,
    kDiagsSingleStep = 714,
    kDiagsShowQuant = 715,
    kDiagsBadFrames = 716,
    kDiagsTkmOptions = 717,
    kDiagsDec = 718,
    kDiagsDisp = 719,
    kDiagsSkip = 720,
    kDiagsClear = 721,
    kDiagsRestart = 722,
    kDiagsPopupClear = 723,
    kDiagsPopupCancel = 724,
    kDiagsSaveFilter = 725,
    kDiagsSaveFailed = 726,
    kFmtBadFrame = 727,
};

}  // namespace ardeno::strings
