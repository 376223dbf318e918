// The player's texts in Korean, in the terms of Korean Windows, row for row as
// in English.cpp. A translated word's mnemonic follows it in brackets with
// English's letter ("열기(&O)"); format texts keep English's conversions in
// English's order.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

// Particles in kMsgSaveFailed and kMsgErrorOpening are written in both forms, "(으)로" and "을(를)",
// because the name filled into %s can end in any sound. kSetregOk translates the word and keeps
// English's O as its mnemonic, "확인(&O)", while the message box's kMsgOk carries no mnemonic.
// kFmtElapsedDays with 2, 3, 4, 5 gives "2일", a line break, then "3:04:05". As in English, the
// days come first and %2.2d pads the clock.
constexpr winui::TextEntry kTexts[] = {
    {kStrError, "오류"},

    {kMsgNoCameraFolder, "카메라 설정 폴더를 만들 수 없습니다. USB 메모리를 선택했는지, PC에 연결했는지 확인하십시오."},
    {kMsgNotFound, "파일을 찾을 수 없습니다"},
    {kMsgUnknownFormat, "알 수 없는 형식"},
    {kMsgNoFrames, "파일에 프레임이 없습니다"},
    {kMsgOk, "확인"},
    {kMsgSaveFailed, "프레임을 %s(으)로 저장할 수 없습니다.\n\n%s"},
    {kMsgErrorOpening, "%s을(를) 여는 중 오류가 발생했습니다"},

    {kAboutCaption, "정보"},
    {kAboutProductName, "TKC 카메라 뷰어"},
    {kAboutVersion, "버전 %d.%d.%d.%d"},
    {kAboutMaker, "TKC 타임랩스 카메라의 녹화 영상을 재생합니다"},
    {kAboutOk, "확인"},

    {kSetregCaption, "카메라 설정"},
    {kSetregSwitch, "스위치"},
    {kSetregSwitch1, "&1"},
    {kSetregSwitch2, "&2"},
    {kSetregSwitch3, "&3"},
    {kSetregHours, "시간(&H)"},
    {kSetregMinutes, "분(&M)"},
    {kSetregSeconds, "초(&S)"},
    {kSetregBanding, "깜박임 방지"},
    {kSetregBandingNone, "없음(&N)"},
    {kSetregBanding60, "&60 Hz"},
    {kSetregBanding50, "&50 Hz"},
    {kSetregLooping, "반복 녹화(&L)"},
    {kSetregExposureLock, "노출 고정(&E)"},
    {kSetregIgnoreDark, "어두운 프레임 무시"},
    {kSetregFlashDrive, "USB 메모리(&F)"},
    {kSetregSetTimeTo, "시간 설정(&T)"},
    {kSetregSystemTime, "시스템 시간"},
    {kSetregSystemTimePlus1, "시스템 시간 + 1분"},
    {kSetregSystemTimePlus5, "시스템 시간 + 5분"},
    {kSetregResolution, "해상도"},
    {kSetregResolution1280, "1280 x 1024"},
    {kSetregResolution640, "640 x 480"},
    {kSetregResolution320, "320 x 240"},
    {kSetregOk, "확인(&O)"},
    {kSetregCancel, "취소(&C)"},

    {kMainTitle, "Velmor Video Player"},
    {kMainNone, "[없음]"},
    {kMainSpeed, "속도"},
    {kMainStatistics, "통계"},
    {kMainCaptureInterval, "촬영 간격"},
    {kMainShutdownDelay, "종료 지연"},
    {kMainElapsedTime, "경과 시간"},
    {kMainEventNumber, "이벤트 번호"},
    {kMainDateTime, "날짜/시간"},
    {kMainMotionSearch, "움직임 검색"},
    {kMainThreshold, "임계값"},
    {kMainSearchInactive, "검색 안 함"},
    {kMainSearchForward, "정방향 검색 중"},
    {kMainSearchBackward, "역방향 검색 중"},
    {kMainFound, "찾음"},
    {kMainSeek, "재생 위치"},
    {kMainPlayList, "재생 목록"},
    {kMainPrevious, "이전(&P)"},
    {kMainNext, "다음(&N)"},
    {kMainClear, "지우기(&C)"},

    {kMenuFile, "파일(&F)"},
    {kMenuOpen, "열기(&O)"},
    {kMenuSaveCurrent, "현재 프레임 저장(&S)"},
    {kMenuExit, "끝내기(&E)"},
    {kMenuOptions, "옵션(&O)"},
    {kMenuCameraSettings, "카메라 설정(&C)"},
    {kMenuEmbedTimestamp, "타임스탬프 삽입(&E)"},
    {kMenuDeblock, "블록 노이즈 제거"},
    {kMenuHelp, "도움말(&H)"},
    {kMenuAbout, "정보(&A)"},
    {kMenuZoom1X, "1배 줌"},
    {kMenuZoom2X, "2배 줌"},
    {kMenuZoomVar, "가변 줌"},

    {kHintStop, "정지"},
    {kHintPause, "일시 정지"},
    {kHintPlayBackward, "역방향 재생"},
    {kHintBackward1Frame, "1 프레임 뒤로"},
    {kHintForward1Frame, "1 프레임 앞으로"},
    {kHintPlayForward, "정방향 재생"},
    {kHintPrevEvent, "이전 이벤트"},
    {kHintNextEvent, "다음 이벤트"},
    {kHintSearchBackward, "역방향 검색"},
    {kHintStopSearch, "검색 중지"},
    {kHintSearchForward, "정방향 검색"},

    {kFmtFrameSize, "%dx%d"},
    {kFmtFrames, "프레임 수 = %d"},
    {kFmtFrame, "프레임 %d"},
    {kFmtZoomVariable, "줌 = 가변"},
    {kFmtZoomWhole, "줌 = %d"},
    {kFmtZoomFraction, "줌 = 0.%d"},
    {kFmtElapsedClock, "%d:%2.2d:%2.2d"},
    {kFmtElapsedDays, "%d일\n%d:%2.2d:%2.2d"},
    {kFmtEventOf, "%d / %d"},
    {kFmtCaptureInterval, "%2.2d:%2.2d:%2.2d"},
    {kFmtStreamElapsed, "경과: %2d:%2.2d:%2.2d.%2.2d"},
    {kFmtLastGood, "마지막 정상 위치 2개 = 0x%x, 0x%x"},

    {kDlgOpenTitle, "열기"},
    {kDlgOpenFilter, "AVI 파일|*.avi"},
    {kDlgSaveTitle, "다른 이름으로 저장"},
    {kDlgSaveFilter, "JPG 파일|*.JPG"},
};

}  // namespace

// Returns the whole table as a span over static storage, so it stays valid once PlayerStrings
// registers it under winui::Language::kKorean.
std::span<const winui::TextEntry> KoreanTexts() {
    // The span takes its size from the array's type, so rows added to the table need no change
    // here.
    return kTexts;
}

}  // namespace ardeno::strings
