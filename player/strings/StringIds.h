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
};

}  // namespace ardeno::strings
