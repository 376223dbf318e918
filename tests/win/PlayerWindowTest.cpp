// The player's main window driven in process through its real controls:
// recordings opened from the command line, playing, pausing, steps across
// play-list entries, the seek bar, motion and event search, zoom, saving a
// frame and the settings written at close.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "player/diagnostics/Diags.h"
#include "player/diagnostics/DiagsResource.h"
#include "player/strings/PlayerStrings.h"
#include "recording/AviRecording.h"
#include "recording/MotionSearch.h"
#include "stream/Audfuncs.h"
#include "tests/win/WindowDriver.h"
#include "winui/Controls.h"
#include "winui/MessageLoop.h"
#include "winui/Text.h"

using namespace ardeno;

namespace {

// Made by the test script on the Linux side (Wine maps / to Z:).
std::string Fixture(const char* name) {
    const char* dir = std::getenv("ARDENO_WIN_FIXTURES");
    if (!dir || !*dir) return {};
    std::string path = std::string("Z:") + dir + "/player/" + name;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ardeno-player-test";
    CreateDirectoryW(folder.c_str(), nullptr);
    return winui::WideToUtf8(folder);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(winui::Utf8ToWide(path).c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sound device whose buffers finish when the test says so, each reported
// to the window as the wave mapper's callback does.
class ManualAudioDevice : public AudioDevice {
public:
    explicit ManualAudioDevice(HWND window) : window_(window) {}
    int Open(const AudioFormat&) override {
        open_ = true;
        return 0;
    }
    bool IsOpen() const override { return open_; }
    int Prepare(int index, uint8_t*, uint32_t) override {
        prepared_[index] = true;
        return 0;
    }
    int Unprepare(int index) override {
        prepared_[index] = false;
        return 0;
    }
    bool IsPrepared(int index) override { return prepared_[index]; }
    int Write(int index) override {
        written_.push_back(index);
        done_[index] = false;
        return 0;
    }
    bool IsDone(int index) override { return done_[index]; }
    void Reset() override {
        for (int i : written_) done_[i] = true;
        written_.clear();
    }
    void Close() override { open_ = false; }
    void Post(int param) override { PostMessageW(window_, kAudioMessage, static_cast<WPARAM>(param), 0); }
    // The oldest written buffer has played.
    bool FinishOne() {
        if (written_.empty()) return false;
        done_[written_.front()] = true;
        written_.erase(written_.begin());
        Post(kAudioBufferDone);
        return true;
    }

private:
    HWND window_;
    bool open_ = false;
    std::array<bool, kAudioBufferCount> prepared_{};
    std::array<bool, kAudioBufferCount> done_{};
    std::vector<int> written_;
};

struct CountingMessages : MessageWindow {
    std::vector<int> shown;
    void ShowMessage(int index) override { shown.push_back(index); }
};

// What ardeno-cli motion finds: the same search on a reader of our own.
int32_t ExpectedMotion(const std::string& path, int32_t first, bool backward) {
    JpegDecoder decoder;
    FrameMetadata metadata;
    AviRecording recording(decoder, metadata);
    if (recording.OpenRecording(path) != 0) return -100;
    MotionSearch search(recording, decoder);
    return search.FindMotion(first, backward ? 0 : recording.Info().frameCount, 50);
}

class PlayerWindow : public ::testing::Test, protected wintest::WindowDriver {
protected:
    HWND Window() const override { return window ? window->Handle() : nullptr; }

    void SetUp() override {
        if (Fixture("a.avi").empty()) GTEST_SKIP() << "ARDENO_WIN_FIXTURES is not set (run through make test)";
        PlayerStrings().SetLanguage(1);
        ini = TempFolder() + "\\player.ini";
        DeleteFileW(winui::Utf8ToWide(ini).c_str());
    }
    void TearDown() override {
        if (window && window->Handle()) DestroyWindow(window->Handle());
        window.reset();
        PlayerStrings().SetLanguage(1);
    }

    void Open(std::vector<std::string> files) {
        window = std::make_unique<TfrmQXMain>(settings, ini, std::move(files));
        window->makeAudioDevice = [this](HWND hwnd) {
            auto device = std::make_unique<ManualAudioDevice>(hwnd);
            audio = device.get();
            return device;
        };
        window->tkmRestartWaitMs = 0;
        window->terminate = [this] { ++terminations; };
        window->closeWaitMs = 0;
        window->stopWaitMs = 0;
        window->clearWaitMs = 0;
        window->beepHook = [this](UINT) { ++beeps; };
        window->messageBoxHook = [this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        PlayerWindows others;
        others.messages = &messages;
        window->SetWindows(others);
        ASSERT_NE(window->Create(nullptr), nullptr);
        ShowWindow(window->Handle(), SW_SHOW);
        Pump();
    }

    std::wstring Status(int panel) const {
        wchar_t text[256] = {};
        SendMessageW(Item(IDC_StatusBar1), SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text));
        return text;
    }
    bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
    // A user can press only an enabled button (Wine passes BM_CLICK on to a
    // disabled one, Windows does not).
    void Press(int id) {
        ASSERT_TRUE(Enabled(id)) << "button " << id << " is disabled";
        Click(id);
    }
    int SeekPosition() const { return static_cast<int>(SendMessageW(Item(IDC_tbWhere), TBM_GETPOS, 0, 0)); }
    int Selected() const { return static_cast<int>(SendMessageW(Item(IDC_lbPlayList), LB_GETCURSEL, 0, 0)); }
    std::wstring Caption() const {
        wchar_t text[256] = {};
        GetWindowTextW(Window(), text, 256);
        return text;
    }
    // Keys reach the window through the program's message loop, as typed.
    void Key(int id, UINT key) {
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(Item(id), WM_KEYDOWN, key, scan | 1);
        PostMessageW(Item(id), WM_KEYUP, key, scan | 0xC0000001);
        winui::PumpWaitingMessages();
    }
    void Char(int id, wchar_t key) {
        PostMessageW(Item(id), WM_CHAR, key, 1);
        winui::PumpWaitingMessages();
    }
    // The user drags the seek bar (it has the focus while dragged).
    void Seek(int position) {
        SetFocus(Item(IDC_tbWhere));
        SendMessageW(Item(IDC_tbWhere), TBM_SETPOS, TRUE, position);
        SendMessageW(Window(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                     reinterpret_cast<LPARAM>(Item(IDC_tbWhere)));
        Pump();
    }
    // Plays until the timer has shown `frames` more frames (or 5 s passed).
    void PlayFor(int ticks) {
        const DWORD start = GetTickCount();
        int shown = 0;
        std::wstring last = Status(3);
        while (shown < ticks && GetTickCount() - start < 5000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            winui::PumpWaitingMessages();
            if (Status(3) != last) {
                last = Status(3);
                ++shown;
            }
        }
    }

    PlayerSettings settings;
    std::string ini;
    std::unique_ptr<TfrmQXMain> window;
    CountingMessages messages;
    ManualAudioDevice* audio = nullptr;
    int terminations = 0;
    int beeps = 0;
    std::vector<std::wstring> boxes;
};

TEST_F(PlayerWindow, PlaysPausesAndStepsAcrossPlayListEntries) {
    Open({Fixture("a.avi"), Fixture("b.avi")});
    // The first file starts at once, at the recording's own speed (rate 100 / scale 10).
    EXPECT_EQ(L"a.avi", Caption());
    EXPECT_EQ(L"a.avi", Status(0));
    EXPECT_EQ(L"320x240", Status(1));
    EXPECT_EQ(L"Frames = 30", Status(2));
    EXPECT_EQ(L"10", Text(IDC_lblRate));
    EXPECT_EQ(20, SendMessageW(Item(IDC_tbRate), TBM_GETPOS, 0, 0));
    EXPECT_EQ(2, SendMessageW(Item(IDC_lbPlayList), LB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, Selected());
    EXPECT_TRUE(window->Playback().playing);
    EXPECT_TRUE(Visible(IDC_pbWhere));
    EXPECT_FALSE(Visible(IDC_tbWhere));
    EXPECT_FALSE(Enabled(IDC_sbForward));
    EXPECT_TRUE(Enabled(IDC_sbBackward));
    EXPECT_FALSE(Enabled(IDC_sbNext));

    PlayFor(3);
    Press(IDC_sbPause);
    EXPECT_FALSE(window->Playback().playing);
    EXPECT_TRUE(Visible(IDC_tbWhere));
    EXPECT_FALSE(Visible(IDC_pbWhere));
    const int paused = window->Avi().CurrentFrame();
    EXPECT_GT(paused, 0);
    EXPECT_EQ(L"Frame " + std::to_wstring(paused + 1), Status(3));
    EXPECT_EQ(paused, SeekPosition());
    EXPECT_TRUE(Enabled(IDC_sbNext));
    EXPECT_TRUE(Enabled(IDC_sbPrevious));

    // The seek bar moved by the user seeks; the last frame disables the
    // forward set, except the single step: b.avi follows.
    Seek(29);
    EXPECT_EQ(29, window->Avi().CurrentFrame());
    EXPECT_EQ(L"Frame 30", Status(3));
    EXPECT_TRUE(Enabled(IDC_sbNext));
    EXPECT_FALSE(Enabled(IDC_sbForward));
    EXPECT_FALSE(Enabled(IDC_sbSearchForward));
    EXPECT_TRUE(Enabled(IDC_sbPrevious));

    // "+" steps as Forward 1 Frame does, on into the next entry.
    Char(IDC_lbPlayList, L'+');
    EXPECT_EQ(L"b.avi", Caption());
    EXPECT_EQ(1, Selected());
    EXPECT_EQ(0, window->Avi().CurrentFrame());
    EXPECT_EQ(L"Frame 1", Status(3));
    EXPECT_EQ(L"Frames = 20", Status(2));

    // Right and Left step as the buttons do; Left at frame 0 goes back to
    // the last frame of the entry before.
    Key(IDC_lbPlayList, VK_RIGHT);
    EXPECT_EQ(1, window->Avi().CurrentFrame());
    Key(IDC_lbPlayList, VK_LEFT);
    Key(IDC_lbPlayList, VK_LEFT);
    EXPECT_EQ(L"a.avi", Caption());
    EXPECT_EQ(29, window->Avi().CurrentFrame());
    EXPECT_EQ(0, Selected());

    // The hovered entry's full path; nothing below the last entry.
    const int itemHeight = static_cast<int>(SendMessageW(Item(IDC_lbPlayList), LB_GETITEMHEIGHT, 0, 0));
    SendMessageW(Item(IDC_lbPlayList), WM_MOUSEMOVE, 0, MAKELPARAM(20, itemHeight + 5));
    EXPECT_EQ(winui::Utf8ToWide(Fixture("b.avi")), Text(IDC_lblFilePath));
    SendMessageW(Item(IDC_lbPlayList), WM_MOUSEMOVE, 0, MAKELPARAM(20, 2 * itemHeight + 5));
    EXPECT_EQ(L"", Text(IDC_lblFilePath));

    // Stop goes back to frame 0.
    Press(IDC_sbStop);
    EXPECT_EQ(0, window->Avi().CurrentFrame());
    EXPECT_FALSE(Enabled(IDC_sbStop));
    EXPECT_TRUE(Enabled(IDC_sbForward));
    EXPECT_FALSE(Enabled(IDC_sbPrevious));

    // At the last frame of the last entry "+" does nothing: its button is disabled.
    Press(IDC_bSkip);
    Press(IDC_sbPause);
    Seek(19);
    EXPECT_FALSE(Enabled(IDC_sbNext));
    Char(IDC_lbPlayList, L'+');
    EXPECT_EQ(19, window->Avi().CurrentFrame());
    EXPECT_EQ(L"b.avi", Caption());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PlayerWindow, PlayingForwardsPastTheLastEntryWrapsToTheFirst) {
    Open({Fixture("a.avi"), Fixture("b.avi")});
    Press(IDC_sbPause);
    Press(IDC_bSkip);  // b.avi, playing from its start
    EXPECT_EQ(1, Selected());
    Press(IDC_sbPause);
    Seek(17);
    Press(IDC_sbForward);
    PlayFor(5);
    EXPECT_EQ(L"a.avi", Caption());
    EXPECT_EQ(0, Selected());
    // Next on the last entry beeps; Previous on the first too.
    Press(IDC_sbPause);
    Press(IDC_bPrevious);
    EXPECT_EQ(1, beeps);
}

TEST_F(PlayerWindow, MotionSearchFindsTheFrameTheReaderFinds) {
    // The reader holds its file alone: the expected frames first.
    const int32_t expected = ExpectedMotion(Fixture("a.avi"), 0, false);
    const int32_t expectedBackward = ExpectedMotion(Fixture("a.avi"), 29, true);
    ASSERT_GT(expected, 0);
    ASSERT_GT(expectedBackward, 0);
    Open({Fixture("still.avi"), Fixture("a.avi")});
    Press(IDC_sbPause);
    Press(IDC_sbStop);
    SetText(IDC_edtMotionThreshold, L"50");
    Press(IDC_sbSearchForward);
    // still.avi has no motion: the search goes on into a.avi.
    EXPECT_EQ(L"a.avi", Caption());
    EXPECT_EQ(expected, window->Avi().CurrentFrame());
    EXPECT_EQ(3, window->StatusIndex());
    EXPECT_TRUE(Visible(IDC_lblSearchFound));
    EXPECT_FALSE(Visible(IDC_lblSrchMsg));
    // Search mode outlasts the search: Stop Search is there to leave it.
    EXPECT_TRUE(Enabled(IDC_sbStopSearch));

    // Backwards from the end of a.avi finds what the reader finds backwards.
    Press(IDC_sbStopSearch);
    Seek(29);
    Press(IDC_sbSearchBackward);
    EXPECT_EQ(expectedBackward, window->Avi().CurrentFrame());

    // A threshold that is no number beeps and searches nothing; "12abc" is 12.
    Press(IDC_sbStopSearch);
    const int before = window->Avi().CurrentFrame();
    SetText(IDC_edtMotionThreshold, L"abc");
    Press(IDC_sbSearchForward);
    EXPECT_EQ(1, beeps);
    EXPECT_EQ(before, window->Avi().CurrentFrame());
    SetText(IDC_edtMotionThreshold, L"12abc");
    Press(IDC_sbSearchForward);
    EXPECT_EQ(12, settings.nMotionThreshold);
}

TEST_F(PlayerWindow, EventButtonsWalkTheEventsAndNumberThem) {
    Open({Fixture("events.avi")});
    Press(IDC_sbPause);
    Press(IDC_sbStop);
    EXPECT_TRUE(Visible(IDC_sbNextEvent));
    EXPECT_EQ(L"Shutdown Delay", Text(IDC_lblCapIntervalTitle));
    EXPECT_EQ(L"Event Number", Text(IDC_lblElapsedTimeTitle));
    EXPECT_EQ(L"1 of 3", Text(IDC_lblElapsedTime));
    Press(IDC_sbNextEvent);
    EXPECT_EQ(5, window->Avi().CurrentFrame());
    EXPECT_EQ(L"2 of 3", Text(IDC_lblElapsedTime));
    Press(IDC_sbNextEvent);
    EXPECT_EQ(12, window->Avi().CurrentFrame());
    EXPECT_EQ(L"3 of 3", Text(IDC_lblElapsedTime));
    // No later event and no later entry: the last frame.
    Press(IDC_sbNextEvent);
    EXPECT_EQ(19, window->Avi().CurrentFrame());
    Press(IDC_sbPrevEvent);
    EXPECT_EQ(12, window->Avi().CurrentFrame());
    Press(IDC_sbPrevEvent);
    Press(IDC_sbPrevEvent);
    EXPECT_EQ(0, window->Avi().CurrentFrame());
}

TEST_F(PlayerWindow, WideRecordingsOpenAtHalfZoomAndClicksCycleIt) {
    Open({Fixture("wide.avi")});
    // Paused: playing on past its three frames would open it again, at 50.
    Press(IDC_sbPause);
    EXPECT_EQ(50, window->Zoom());
    EXPECT_EQ(L"Zoom = 0.50", Status(4));
    // A left click on the picture: 50 -> 100.
    SendMessageW(Item(IDC_ScrollBox1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(100, window->Zoom());
    EXPECT_EQ(L"Zoom = 1", Status(4));
    SendMessageW(Window(), WM_COMMAND, IDM_Varzoom1, 0);
    EXPECT_EQ(L"Zoom = Variable", Status(4));
}

TEST_F(PlayerWindow, SavesTheRecordedJpegBytesAndReportsAFailedSave) {
    // The frame's own bytes, as the reader reads them.
    std::vector<uint8_t> expected;
    {
        JpegDecoder decoder;
        FrameMetadata metadata;
        AviRecording recording(decoder, metadata);
        ASSERT_EQ(0, recording.OpenRecording(Fixture("a.avi")));
        uint32_t offset = 0, size = 0;
        ASSERT_EQ(0, recording.ReadFrame(7, recording.FrameBuffer(), &offset, &size));
        expected.assign(recording.FrameBuffer(), recording.FrameBuffer() + size);
    }
    Open({Fixture("a.avi")});
    Press(IDC_sbPause);
    Seek(7);
    std::string proposed;
    const std::string target = TempFolder() + "\\saved.jpg";
    DeleteFileW(winui::Utf8ToWide(target).c_str());
    window->chooseSaveFile = [&](const std::string& name, std::string& chosen) {
        proposed = name;
        chosen = target;
        return true;
    };
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    EXPECT_EQ(Fixture("tkfrm00008.jpg"), proposed);
    EXPECT_EQ(expected, ReadAll(target));
    EXPECT_TRUE(boxes.empty());

    // A folder that does not exist: the user is told, nothing is left behind.
    const std::string missing = TempFolder() + "\\no such folder\\f.jpg";
    window->chooseSaveFile = [&](const std::string&, std::string& chosen) {
        chosen = missing;
        return true;
    };
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::wstring::npos, boxes[0].find(winui::Utf8ToWide(missing)));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(winui::Utf8ToWide(missing).c_str()));
}

TEST_F(PlayerWindow, PlaysAndSavesUnderALongJapaneseAndKoreanPath) {
    // Folders named in Japanese and Korean, the whole path beyond 260 characters.
    std::wstring folder = L"\\\\?\\" + winui::Utf8ToWide(TempFolder());
    const std::wstring names[] = {L"\x9332\x753B\x30D5\x30A9\x30EB\x30C0", L"\xB179\xD654 \xD3F4\xB354"};
    for (int i = 0; folder.size() < 300; ++i) {
        folder += L"\\" + names[i % 2] + std::wstring(40, L'a' + static_cast<wchar_t>(i));
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring copy = folder + L"\\\x6620\x50CF.avi";
    ASSERT_TRUE(CopyFileW(winui::Utf8ToWide(Fixture("a.avi")).c_str(), copy.c_str(), FALSE));
    const std::string path = winui::WideToUtf8(copy.substr(4));  // as the shell gives it
    const std::string folderUtf8 = winui::WideToUtf8(folder.substr(4)) + "\\";
    ASSERT_GT(path.size(), 260u);
    Open({});
    window->DropFiles({path});
    EXPECT_EQ(L"\x6620\x50CF.avi", Caption());
    EXPECT_EQ(L"Frames = 30", Status(2));
    EXPECT_EQ(path, window->List().Entry(0).path);
    Press(IDC_sbPause);
    const std::string target = folderUtf8 + "\xE4\xBF\x9D\xE5\xAD\x98.jpg";
    window->chooseSaveFile = [&](const std::string& proposed, std::string& chosen) {
        EXPECT_EQ(folderUtf8 + "tkfrm00001.jpg", proposed);
        chosen = target;
        return true;
    };
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + winui::Utf8ToWide(target)).c_str()));
}

TEST_F(PlayerWindow, SettingsPlaceTheWindowOnItsMonitorAndClampTheSpeed) {
    // No settings file: the designed place and size; a stored rate of 0 puts
    // the speed bar at its bottom (1 frame per second).
    Open({});
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    RECT r{};
    GetWindowRect(Window(), &r);
    // 244 + 1045 may not fit the test display (1280 wide): then it is pulled back.
    const bool fits = 244 + 1045 <= work.right;
    EXPECT_EQ(fits ? 244 : work.left + 4, r.left);
    EXPECT_EQ(fits ? 1045 : work.right - work.left - 8, r.right - r.left);
    EXPECT_EQ(113, r.top);
    EXPECT_EQ(720, r.bottom - r.top);
    EXPECT_EQ(29, SendMessageW(Item(IDC_tbRate), TBM_GETPOS, 0, 0));
    EXPECT_EQ(L"1", Text(IDC_lblRate));
    EXPECT_EQ(L"Velmor Video Player", Caption());
    EXPECT_EQ(L"50", Text(IDC_edtMotionThreshold));
    DestroyWindow(Window());

    // Wider than the monitor's work area: pulled back to 4 pixels from its
    // left edge; the height fits, so top and height stay.
    const std::wstring file = winui::Utf8ToWide(ini);
    WritePrivateProfileStringW(L"window", L"nMainWinX", L"3000", file.c_str());
    WritePrivateProfileStringW(L"window", L"nMainWinY", L"10", file.c_str());
    WritePrivateProfileStringW(L"window", L"nMainWinWidth", L"5000", file.c_str());
    WritePrivateProfileStringW(L"window", L"nMainWinHeight", L"600", file.c_str());
    WritePrivateProfileStringW(L"settings", L"nFrmRate", L"30", file.c_str());
    Open({});
    GetWindowRect(Window(), &r);
    EXPECT_EQ(work.left + 4, r.left);
    EXPECT_EQ(work.right - work.left - 8, r.right - r.left);
    EXPECT_EQ(10, r.top);
    EXPECT_EQ(600, r.bottom - r.top);
    EXPECT_EQ(0, SendMessageW(Item(IDC_tbRate), TBM_GETPOS, 0, 0));
    EXPECT_EQ(L"30", Text(IDC_lblRate));
}

TEST_F(PlayerWindow, AnM4vRecordingPlaysPausesAtItsEndStopsStepsAndSavesABitmap) {
    Open({Fixture("clip.m4v")});
    EXPECT_EQ(L"clip.m4v", Caption());
    ASSERT_EQ(rkM4v, window->Kind());
    EXPECT_TRUE(window->Playback().playing);
    // No speed, statistics or search for a stream.
    EXPECT_FALSE(Visible(IDC_gbMotion));
    EXPECT_FALSE(Visible(IDC_gbStats));
    EXPECT_FALSE(Visible(IDC_tbRate));
    // One picture per 66 ms tick, then a pause at the end with the last two
    // good positions.
    PlayFor(20);
    EXPECT_FALSE(window->Playback().playing);
    EXPECT_EQ(0u, Status(4).rfind(L"Last 2 good at = 0x", 0)) << Status(4);
    EXPECT_EQ(L"Frame 12", Status(3));
    EXPECT_TRUE(Enabled(IDC_sbForward));
    EXPECT_FALSE(Enabled(IDC_sbBackward));
    // Stop shows the first picture again; a step the second.
    Press(IDC_sbStop);
    EXPECT_EQ(L"Frame 1", Status(3));
    EXPECT_FALSE(Enabled(IDC_sbStop));
    Press(IDC_sbNext);
    EXPECT_EQ(L"Frame 2", Status(3));
    // Saved as a bitmap of the picture.
    std::string proposed;
    const std::string target = TempFolder() + "\\saved.bmp";
    window->chooseSaveFile = [&](const std::string& name, std::string& chosen) {
        proposed = name;
        chosen = target;
        return true;
    };
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    EXPECT_EQ(Fixture("tkfrm00002.bmp"), proposed);
    const std::vector<uint8_t> saved = ReadAll(target);
    ASSERT_GT(saved.size(), 54u);
    EXPECT_EQ('B', saved[0]);
    EXPECT_EQ('M', saved[1]);
    EXPECT_EQ(54u + 176u * 3u * 144u, saved.size());
}

TEST_F(PlayerWindow, ATkmRecordingFollowsItsSoundPausesResumesStepsAndRestarts) {
    Open({Fixture("sound.tkm")});
    ASSERT_EQ(rkTkm, window->Kind());
    EXPECT_TRUE(window->Playback().playing);
    EXPECT_FALSE(Visible(IDC_gbPlayList));
    // Pictures move only as the sound plays.
    const std::wstring before = Status(4);
    Pump();
    EXPECT_EQ(before, Status(4));
    int finished = 0;
    for (; finished < 40 && Status(4) == before; ++finished) {
        ASSERT_TRUE(audio->FinishOne());
        winui::PumpWaitingMessages();
    }
    EXPECT_NE(before, Status(4));
    EXPECT_EQ(std::to_wstring(window->StreamPosition() * 1024), Status(4));
    // Pause keeps the picture; the seek bar shows where the stream stands.
    Press(IDC_sbPause);
    EXPECT_FALSE(window->Playback().playing);
    EXPECT_TRUE(Visible(IDC_tbWhere));
    EXPECT_TRUE(Enabled(IDC_sbPrevious));
    EXPECT_FALSE(Enabled(IDC_sbBackward));
    EXPECT_EQ(window->StreamPosition() / 16, SeekPosition());
    // A step forward shows the next key picture (776 KB, 1552 KB, ... in this file).
    const int32_t paused = window->StreamPosition();
    Press(IDC_sbNext);
    EXPECT_GT(window->StreamPosition(), paused);
    // Resume, then play to the end: the stream stops and starts over.
    Press(IDC_sbForward);
    EXPECT_TRUE(window->Playback().playing);
    for (int i = 0; i < 2000 && window->Playback().playing; ++i) {
        if (!audio->FinishOne()) break;
        winui::PumpWaitingMessages();
    }
    winui::PumpWaitingMessages();
    EXPECT_FALSE(window->Playback().playing);
    EXPECT_TRUE(Enabled(IDC_sbForward));
    EXPECT_FALSE(Enabled(IDC_sbStop));
    EXPECT_TRUE(Visible(IDC_pbWhere));
    // Played from the start without a pause: every picture of the 40 shows,
    // the stream's last ones too, then the first again at the restart.
    const int32_t shownBefore = window->TkmPicturesShown();
    Press(IDC_sbForward);
    for (int i = 0; i < 2000 && window->Playback().playing; ++i) {
        if (!audio->FinishOne()) break;
        winui::PumpWaitingMessages();
    }
    winui::PumpWaitingMessages();
    EXPECT_FALSE(window->Playback().playing);
    EXPECT_EQ(39 + 1, window->TkmPicturesShown() - shownBefore);
}

TEST_F(PlayerWindow, TheDiagnosticsWindowShowsOnItsCommandMirrorsDeblockAndTimesFrames) {
    TfrmDiags diags(settings, ini);
    Open({Fixture("a.avi")});
    PlayerWindows others;
    others.messages = &messages;
    others.diagnostics = &diags;
    window->SetWindows(others);
    diags.Start(Window());
    EXPECT_FALSE(diags.IsShown());  // ShowDiags is 0
    Press(IDC_sbPause);
    // Ctrl+D's command (the test display takes no synthetic Ctrl key).
    SendMessageW(Window(), WM_COMMAND, IDM_ShowDiagnostics, 0);
    ASSERT_TRUE(diags.IsShown());
    // The menu's Deblock toggles the window's group, and the group the menu.
    EXPECT_EQ(2, settings.g_nDeblockMethod);
    EXPECT_TRUE(IsDlgButtonChecked(diags.Handle(), IDC_rgDeBlockMethod2));
    SendMessageW(Window(), WM_COMMAND, IDM_Deblock1, 0);
    EXPECT_EQ(0, settings.g_nDeblockMethod);
    EXPECT_TRUE(IsDlgButtonChecked(diags.Handle(), IDC_rgDeBlockMethod0));
    // A frame shown while it is open gets its decode and display times.
    Seek(3);
    EXPECT_FALSE(winui::GetText(GetDlgItem(diags.Handle(), IDC_lblDecTime)).empty());
    DestroyWindow(Window());
}

// What the header walk of our own reader lists for `frame`: its clock dump.
struct CollectedLines : LineSink {
    std::vector<std::string> lines;
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
};

bool AllGrey(const std::vector<uint8_t>& bmp) {
    for (size_t i = 54; i + 2 < bmp.size(); i += 3) {
        if (bmp[i] != bmp[i + 1] || bmp[i] != bmp[i + 2]) return false;
    }
    return true;
}

TEST_F(PlayerWindow, TheDiagnosticsListGetsStatisticsClockDumpsAndStreamReportsAndGreyPictures) {
    {
        std::ofstream out(winui::Utf8ToWide(ini).c_str());
        out << "[settings]\nShowDiags=1\nbShowExpo=1\nbShowTimes=1\nbDumpRTCData=1\n";
    }
    // The frame's clock dump and exposure record as our own reader finds
    // them (read first: the player opens its files without sharing).
    JpegDecoder decoder;
    FrameMetadata expected;
    CollectedLines dump;
    expected.dumpRtcData = true;
    expected.diagnostics = &dump;
    {
        AviRecording reader(decoder, expected);
        ASSERT_EQ(0, reader.OpenRecording(Fixture("rtcd.avi")));
        std::vector<uint8_t> data(reader.FrameBufferSize());
        uint32_t offset = 0, size = 0;
        ASSERT_EQ(0, reader.ReadFrame(3, data.data(), &offset, &size));
        dump.lines.clear();
        ASSERT_GT(decoder.ParseFrameHeaders(data.data(), size), 0);
        ASSERT_EQ(2u, dump.lines.size());
        ASSERT_TRUE(expected.exposurePresent);
    }
    TfrmDiags diags(settings, ini);
    auto attach = [&] {
        PlayerWindows others;
        others.messages = &messages;
        others.diagnostics = &diags;
        window->SetWindows(others);
    };
    auto lines = [&] { return diags.Lines(); };
    // The next recording in the same window (its diagnostics window stays).
    auto switchTo = [&](const char* name) {
        Press(IDC_bClearPlayList);
        window->DropFiles({Fixture(name)});
        Pump();
    };
    Open({Fixture("rtcd.avi")});
    attach();
    diags.Start(Window());
    ASSERT_TRUE(diags.IsShown());
    Press(IDC_sbPause);
    SendMessageW(GetDlgItem(diags.Handle(), IDC_Button1), BM_CLICK, 0, 0);
    // The clock dump from the header walk, then the statistics.
    Seek(3);
    std::vector<std::string> shown = lines();
    ASSERT_GE(shown.size(), 10u);
    EXPECT_EQ(dump.lines[0], shown[0]);
    EXPECT_EQ(dump.lines[1], shown[1]);
    EXPECT_EQ(48u, shown[0].size());
    EXPECT_EQ("--- Frame 3 -----", shown[2]);
    EXPECT_EQ(11u, shown[3].size()) << shown[3];  // hh:mm:ss.hh
    EXPECT_EQ(0u, shown[4].rfind("FrmInt = ", 0)) << shown[4];
    char lum[32];
    std::snprintf(lum, sizeof lum, "Lum     = %4d", expected.exposure.Lum());
    EXPECT_EQ(lum, shown[6]);
    EXPECT_EQ(0u, shown.back().rfind("Flicker = ", 0)) << shown.back();

    // A stream: grey pictures when forced, and the stop's lines.
    switchTo("colour.m4v");
    PlayFor(1);
    Press(IDC_sbPause);
    const std::string target = TempFolder() + "\\grey.bmp";
    window->chooseSaveFile = [&](const std::string&, std::string& chosen) {
        chosen = target;
        return true;
    };
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    const std::vector<uint8_t> coloured = ReadAll(target);
    ASSERT_GT(coloured.size(), 54u);
    EXPECT_FALSE(AllGrey(coloured));
    SendMessageW(GetDlgItem(diags.Handle(), IDC_cbForceBW), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(diags.Handle(), IDC_Button1), BM_CLICK, 0, 0);
    Press(IDC_sbStop);
    EXPECT_EQ((std::vector<std::string>{"Stopped", "Def, filt = 0", "DC,  filt = 0"}), lines());
    SendMessageW(Window(), WM_COMMAND, IDM_SaveCurrent1, 0);
    const std::vector<uint8_t> grey = ReadAll(target);
    ASSERT_GT(grey.size(), 54u);
    EXPECT_TRUE(AllGrey(grey));
    SendMessageW(GetDlgItem(diags.Handle(), IDC_cbForceBW), BM_CLICK, 0, 0);

    // A .tkm: a step lists the key picture's position; the end lists the
    // last two good positions, then the restart's lines.
    switchTo("sound.tkm");
    Press(IDC_sbPause);
    SendMessageW(GetDlgItem(diags.Handle(), IDC_Button1), BM_CLICK, 0, 0);
    Press(IDC_sbNext);
    EXPECT_EQ(std::vector<std::string>{std::to_string(window->StreamPosition())}, lines());
    Press(IDC_sbForward);
    for (int i = 0; i < 2000 && window->Playback().playing; ++i) {
        if (!audio->FinishOne()) break;
        winui::PumpWaitingMessages();
    }
    shown = lines();
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ("Stopped", shown[shown.size() - 5]);
    EXPECT_EQ("Last 2 good at:", shown[shown.size() - 2]);
    EXPECT_EQ(0u, shown.back().rfind("0x", 0)) << shown.back();
    DestroyWindow(Window());
}

TEST_F(PlayerWindow, AMissingFileIsReportedAndEndsTheProgram) {
    Open({Fixture("missing.avi")});
    EXPECT_EQ(std::vector<int>{1}, messages.shown);
    EXPECT_EQ(1, terminations);
    EXPECT_FALSE(Enabled(IDC_sbForward));
    EXPECT_FALSE(Enabled(IDC_sbPause));
}

TEST_F(PlayerWindow, ClosingWritesTheSettingsInTheirOrder) {
    Open({Fixture("a.avi")});
    Press(IDC_sbPause);
    SetText(IDC_edtMotionThreshold, L"33");
    SetText(IDC_edtMotionThreshold, L"33");
    SendMessageW(Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(1, terminations);
    std::ifstream in(winui::Utf8ToWide(ini).c_str());
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        keys.push_back(line.substr(0, line.find('=')));
    }
    const std::vector<std::string> expected = {
        "[window]",     "nMainWinX",        "nMainWinY",    "nMainWinWidth", "nMainWinHeight",
        "[settings]",   "bShowExpo",        "bShowTimes",   "bDumpRTCData",  "nFrmRate",
        "nZoom",        "nMotionThreshold", "nInt1",        "nInt2",         "nInt3",
        "nAVIQuant",    "nFlicker",         "nResolution0", "nResolution1",  "nResolution2",
        "nResolution3", "cDrive",           "wCamMode",     "g_bEmbedTime",  "g_nDeblockMethod"};
    EXPECT_EQ(expected, keys);
    EXPECT_EQ(10, settings.nFrmRate);
}

}  // namespace
