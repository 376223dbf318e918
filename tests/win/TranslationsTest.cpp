// Every text a window shows comes from its program's string table, and a
// language switch relabels every live window: the camera settings dialog and
// the clock tool walked control by control, in English and in a test table.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clock_tool/FrmZPXSetClk.h"
#include "clock_tool/OstelResource.h"
#include "clock_tool/OstelStrings.h"
#include "player/Setreg.h"
#include "player/SetregResource.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/ShownTexts.h"
#include "winui/Text.h"

using namespace ardeno;
using ardeno::testing::ShownText;
using ardeno::testing::ShownTexts;
using winui::Language;
using winui::TextEntry;
using winui::Translator;

namespace {

// The texts the translator shows now, id by text.
std::map<std::wstring, int> ActiveTexts(const Translator& strings) {
    std::map<std::wstring, int> texts;
    // When two ids share a text, emplace keeps the first id; ExpectAllFromTable only asks whether
    // a text is present, so which id wins does not matter.
    for (int id : strings.Ids()) texts.emplace(strings.WideText(id), id);
    return texts;
}

// Fails for every shown text the translator does not have.
void ExpectAllFromTable(HWND window, const Translator& strings, std::set<int> dataControls, size_t atLeast) {
    // The table is built from the language active at the moment of the call, so after a switch the
    // same call checks the new language's texts.
    const std::map<std::wstring, int> table = ActiveTexts(strings);
    // The ids in dataControls go to ShownTexts; callers name the controls whose contents are data,
    // such as a drive list, rather than table texts.
    const std::vector<ShownText> shown = ShownTexts(window, std::move(dataControls));
    // The lower bound keeps a walk that finds few or no texts from passing, since with nothing
    // shown the loop below checks nothing.
    EXPECT_GE(shown.size(), atLeast);
    for (const ShownText& text : shown) {
        // The match is exact, so a shown text that was formatted, trimmed or built from parts
        // fails even when its pieces come from the table.
        EXPECT_TRUE(table.count(text.text)) << "control " << text.controlId << " shows \""
                                            << winui::WideToUtf8(text.text) << "\", which no table holds";
    }
}

// A table for language `slot` with every English text marked, so a text left
// in English shows.
struct TestTable {
    // Puts one marked text per id into `slot` without switching to it; the caller still calls
    // SetLanguage.
    TestTable(Translator& strings, Language slot) : strings(strings), slot(slot) {
        for (int id : strings.Ids()) {
            // Each text is the mark, the id, a space and the text the translator gives now
            // (English in these tests), so a check can tell both that a control was relabelled and
            // from which id.
            texts.push_back("\xE2\x9F\xA6" + std::to_string(id) + " " + std::string(strings.Text(id)));
        }
        // The entries are filled in a second pass: pushing into texts can reallocate and move its
        // strings, leaving c_str pointers taken earlier pointing at old storage.
        size_t i = 0;
        for (int id : strings.Ids()) entries.push_back({id, texts[i++].c_str()});
        strings.SetTable(slot, entries);
    }
    // Owns the marked strings that entries point into, so it must not change after the
    // constructor.
    std::vector<std::string> texts;
    std::vector<TextEntry> entries;
    Translator& strings;
    Language slot;
};

// English texts with a gap at id 3, so an id the table lacks can be looked up.
constexpr TextEntry kTiny[] = {{1, "one"}, {2, "two"}, {7, "seven"}};
// Korean covers both fallback cases: id 1 has no row and id 7 has an empty text; only id 2 is
// translated.
constexpr TextEntry kTinyKorean[] = {{2, "\xEB\x91\x98"}, {7, ""}};

// Counts the translator's notifications, to check that each attached window hears a switch once
// and a detached one not at all.
struct CountingWindow : Translator::Window {
    int relabels = 0;
    void LanguageChanged() override { ++relabels; }
};

}  // namespace

TEST(WinuiTranslator, FallsBackToEnglishAndRelabelsLiveWindows) {
    Translator strings(kTiny);
    strings.SetTable(Language::kKorean, kTinyKorean);
    // Setting a table does not switch to it; English stays active until SetLanguage.
    EXPECT_EQ(strings.Active(), Language::kEnglish);
    EXPECT_EQ(strings.Text(2), "two");
    // An id the table lacks, or a negative one, gives an empty text rather than failing.
    EXPECT_EQ(strings.Text(3), "");
    EXPECT_EQ(strings.Text(-4), "");
    EXPECT_EQ(strings.Ids(), (std::vector<int>{1, 2, 7}));

    CountingWindow a, b;
    strings.Attach(&a);
    strings.Attach(&b);
    // Attaching a window a second time does not add it again, so two windows are live and each is
    // told once per switch.
    strings.Attach(&a);
    EXPECT_EQ(strings.LiveWindows(), 2u);
    // In these tests 1 is English, 4 Japanese and 5 Korean; the call returns whether the number
    // named a language.
    ASSERT_TRUE(strings.SetLanguage(5));
    EXPECT_EQ(strings.Active(), Language::kKorean);
    EXPECT_EQ(strings.WideText(2), L"\uB458");
    EXPECT_EQ(strings.Text(1), "one");    // no Korean text
    EXPECT_EQ(strings.Text(7), "seven");  // an empty one counts as none
    EXPECT_EQ(a.relabels, 1);
    EXPECT_EQ(b.relabels, 1);

    // Numbers that name no language leave everything as it is.
    strings.Detach(&b);
    // Each of 0, 6 and -1 returns false, and a is not told of it.
    EXPECT_FALSE(strings.SetLanguage(0));
    EXPECT_FALSE(strings.SetLanguage(6));
    EXPECT_FALSE(strings.SetLanguage(-1));
    EXPECT_EQ(strings.Active(), Language::kKorean);
    // Back to English reaches a alone, since b was detached: a counts 2, b stays at 1.
    ASSERT_TRUE(strings.SetLanguage(1));
    EXPECT_EQ(a.relabels, 2);
    EXPECT_EQ(b.relabels, 1);
    // strings was declared before a and b and so is destroyed after them; a is detached while it
    // still exists.
    strings.Detach(&a);
}

TEST(WinuiTranslator, RelabelsMenuTitlesAndItemsInSubmenus) {
    Translator strings(kTiny);
    // A bar with a File popup holding command 1000 and a nested Zoom popup holding command 1030;
    // every item starts as "x", so a label not applied shows.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU zoom = CreatePopupMenu();
    AppendMenuW(zoom, MF_STRING, 1030, L"x");
    AppendMenuW(file, MF_STRING, 1000, L"x");
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), L"x");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"x");
    // The first label goes to the bar's item at position 0, the File title, which has no command
    // id; the other two go by command id, 1030 two menus deep, with kTiny's texts 1, 2 and 7.
    const winui::MenuLabel labels[] = {{0, true, 1}, {1000, false, 2}, {1030, false, 7}};
    winui::ApplyMenuLabels(bar, strings, labels);
    wchar_t text[32] = {};
    GetMenuStringW(bar, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"one");
    // MF_BYCOMMAND searches submenus too, so the bar finds command 1000 inside File.
    GetMenuStringW(bar, 1000, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"two");
    GetMenuStringW(zoom, 1030, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"seven");
    // Destroying the bar also destroys the popups attached to it.
    DestroyMenu(bar);
}

TEST(WinuiTranslator, HintsAreShownTextsAndFollowTheLanguage) {
    Translator strings(kTiny);
    strings.SetTable(Language::kKorean, kTinyKorean);
    // Both windows have empty captions, so the hint is the only text ShownTexts is expected to
    // report.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 50, 20, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(11)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    HWND tooltip = winui::CreateHints(window);
    ASSERT_NE(tooltip, nullptr);
    // Control 11, the button, gets text id 2 as its hint.
    const winui::Label hints[] = {{11, 2}};
    winui::ApplyHints(tooltip, window, strings, hints);
    std::vector<ShownText> shown = ShownTexts(window);
    ASSERT_EQ(shown.size(), 1u);
    // A hint is reported with controlId -1 rather than its control's id.
    EXPECT_EQ(shown[0].controlId, -1);
    EXPECT_EQ(shown[0].text, L"two");

    // Relabelling replaces the hint rather than adding a second one.
    strings.SetLanguage(5);
    winui::ApplyHints(tooltip, window, strings, hints);
    shown = ShownTexts(window);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"\uB458");
    // The tooltip is destroyed before the window it was created for.
    DestroyWindow(tooltip);
    DestroyWindow(window);
}

TEST(WinuiTranslator, FormatTextsReadTheirArgumentsAsEnglishDoes) {
    // One letter per argument read: "i" for each integer conversion whatever its width or
    // precision, so three ints here.
    EXPECT_EQ(winui::FormatArguments("%d/%2.2d/%2.2d"), "iii");
    // Traced: "%%" reads nothing, "%-5.1f" gives f, "%s" s, "%*d" two ints since the star reads
    // the width, "%lld" L and "%zu" z: "fsiiLz".
    EXPECT_EQ(winui::FormatArguments("100%% at %-5.1f %s %*d %lld %zu"), "fsiiLz");
    EXPECT_EQ(winui::FormatArguments("no conversions"), "");
    // Texts printf could not read safely give no list at all: %n, a lone or trailing %, an unknown
    // letter, a precision or a length with no conversion.
    for (const char* unsafe : {"%n", "%", "50 %", "%q", "%5.", "%l"}) {
        EXPECT_EQ(winui::FormatArguments(unsafe), std::nullopt) << unsafe;
    }

    const TextEntry english[] = {{1, "Frame %d of %d"}, {2, "%2.2d:%2.2d"}, {3, "Plain"}};
    // Japanese id 1 moves the words but reads the same two ints; its id 2 reads a string first,
    // which does not match English's two ints.
    const TextEntry japanese[] = {{1, "%d / %d \u30D5\u30EC\u30FC\u30E0"}, {2, "%s:%2.2d"}};
    // Korean id 1 reads three ints where English reads two; its id 2 matches.
    const TextEntry korean[] = {{1, "%d %d %d"}, {2, "%d\uC2DC %d\uBD84"}};
    Translator strings(english);
    strings.SetTable(Language::kJapanese, japanese);
    strings.SetTable(Language::kKorean, korean);
    // Format fills the active language's text with the arguments, as printf would.
    EXPECT_EQ(strings.Format(1, 3, 10), "Frame 3 of 10");
    EXPECT_EQ(strings.Format(3), "Plain");
    strings.SetLanguage(4);
    // A reworded translation with the same argument list is used as it stands.
    EXPECT_EQ(strings.Format(1, 3, 10), "3 / 10 \u30D5\u30EC\u30FC\u30E0");
    // "%s" would take the hour for a pointer: the English text instead.
    EXPECT_EQ(strings.Format(2, 7, 5), "07:05");
    strings.SetLanguage(5);
    EXPECT_EQ(strings.Format(1, 3, 10), "Frame 3 of 10");  // reads one argument too many
    // Korean id 2 reads the same two ints as English, so the Korean text is used.
    EXPECT_EQ(strings.Format(2, 7, 5), "7\uC2DC 5\uBD84");
}

TEST(PlayerStringTables, EnglishIsCompleteAndTheOthersAddNoNewIds) {
    std::map<int, std::string_view> english;
    for (const TextEntry& entry : strings::EnglishTexts()) {
        // emplace's second is false when the id was already present; a null text is stored as
        // empty so the next check still runs.
        EXPECT_TRUE(english.emplace(entry.id, entry.text ? entry.text : "").second) << "id " << entry.id << " twice";
        EXPECT_TRUE(entry.text && *entry.text) << "id " << entry.id << " has no English text";
    }
    // The lower bound keeps an empty or truncated English table from passing the loops vacuously.
    EXPECT_GT(english.size(), 25u);
    for (auto table : {strings::TraditionalChineseTexts(), strings::SimplifiedChineseTexts(), strings::JapaneseTexts(),
                       strings::KoreanTexts()}) {
        for (const TextEntry& entry : table) {
            // Every translated id must exist in English; a row a translation lacks is caught by
            // the next test.
            EXPECT_TRUE(english.count(entry.id)) << "id " << entry.id;
            // A translated format text reads the same arguments as the English one.
            EXPECT_EQ(winui::FormatArguments(entry.text), winui::FormatArguments(english[entry.id])) << entry.text;
        }
    }
}

namespace {

// The conversions of a format text as written ("%2.2d", "%x"), in order:
// "%d" for "%2.2d" reads the same argument but shows 7:5 for 07:05.
std::vector<std::string> Conversions(std::string_view text) {
    std::vector<std::string> found;
    // Each pass starts at the next %; the piece runs to the first conversion letter or %, so
    // "100%%" gives "%%" and "%2.2d" comes whole.
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
        const size_t end = text.find_first_of("diouxXcsfFeEgGaApn%", at + 1);
        // With no letter after the %, the rest of the text is one piece and the loop ends: "50 %"
        // gives "%".
        found.emplace_back(text.substr(at, end == std::string_view::npos ? end : end + 1 - at));
        if (end == std::string_view::npos) break;
        // Scanning resumes after the letter, so the second % of "%%" is not read again.
        at = end + 1;
    }
    return found;
}

// The letters a text underlines ("&Open", "開啟(&O)": "O"), upper case; "&&" is a literal "&".
std::string Mnemonics(std::string_view text) {
    std::string letters;
    // The bound stops before the last character, so a trailing & underlines nothing.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // The byte after & is upper-cased, so a lower-case "(&o)" counts as "O".
        if (text[i + 1] != '&') letters += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        // Skips the character after &, so the second & of "&&" does not start a mnemonic of its
        // own.
        ++i;
    }
    return letters;
}

}  // namespace

TEST(PlayerStringTables, EachTranslationHasEveryRowWithEnglishsMnemonicsConversionsAndLines) {
    // English's ids in order, and its texts by id, for the side-by-side comparison below.
    std::vector<int> englishIds;
    std::map<int, std::string_view> english;
    for (const TextEntry& entry : strings::EnglishTexts()) {
        englishIds.push_back(entry.id);
        english[entry.id] = entry.text;
    }
    const std::pair<const char*, std::span<const TextEntry>> tables[] = {
        {"Traditional Chinese", strings::TraditionalChineseTexts()},
        {"Simplified Chinese", strings::SimplifiedChineseTexts()},
        {"Japanese", strings::JapaneseTexts()},
        {"Korean", strings::KoreanTexts()}};
    for (const auto& [language, table] : tables) {
        SCOPED_TRACE(language);
        // Every English row, once, in English's order (a reviewer reads the files side by side).
        std::vector<int> ids;
        for (const TextEntry& entry : table) ids.push_back(entry.id);
        // One comparison of the id lists catches a missing, extra, repeated or moved row.
        EXPECT_EQ(ids, englishIds);
        for (const TextEntry& entry : table) {
            // Rows English lacks are already reported by the list comparison.
            if (!english.count(entry.id)) continue;
            const std::string_view original = english[entry.id];
            // A null text reads as empty and fails the next check.
            const std::string_view text = entry.text ? entry.text : "";
            EXPECT_FALSE(text.empty()) << "id " << entry.id;
            // A translation may move the mnemonic into brackets, but must underline the same
            // letters in the same order.
            EXPECT_EQ(Mnemonics(text), Mnemonics(original)) << "id " << entry.id << ": " << text;
            // Compared as written, not by argument type, so widths, precisions and their order
            // must match English's too.
            EXPECT_EQ(Conversions(text), Conversions(original)) << "id " << entry.id << ": " << text;
            // The same number of line breaks keeps a message laid out in English's lines.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(original.begin(), original.end(), '\n'))
                << "id " << entry.id << ": " << text;
        }
    }
    // The checks themselves see what they look for.
    EXPECT_EQ(Conversions("days: %d\n%d:%2.2d 0x%x %s 100%%"),
              (std::vector<std::string>{"%d", "%d", "%2.2d", "%x", "%s", "%%"}));
    // The multi-byte characters hold no & byte, the lower-case o counts as O, and "&&" adds
    // nothing.
    EXPECT_EQ(Mnemonics("\xE9\x96\x8B\xE5\x95\x9F(&o) R&&D"), "O");
}

class SetregTexts : public ::testing::Test {
protected:
    void SetUp() override { SetCursorPos(0, 0); }
    void TearDown() override {
        // Destroys the dialog when it has a handle, so the next test starts with none.
        if (dialog.Handle()) DestroyWindow(dialog.Handle());
        // PlayerStrings() is shared by every test, so the real Japanese table replaces the marked
        // one and English is made active again for later tests.
        PlayerStrings().SetTable(Language::kJapanese, strings::JapaneseTexts());
        PlayerStrings().SetLanguage(1);
    }
    std::wstring Text(int id) const {
        // Reads a control's caption, up to 255 characters.
        wchar_t text[256] = {};
        GetWindowTextW(GetDlgItem(dialog.Handle(), id), text, 256);
        return text;
    }
    // settings is declared before dialog, so it is constructed first and handed to the dialog's
    // constructor.
    PlayerSettings settings;
    TfrmSetCamReg dialog{settings};
};

TEST_F(SetregTexts, EveryShownTextComesFromTheTableInEachLanguage) {
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    ShowWindow(dialog.Handle(), SW_SHOW);
    // The drive list names the system's drives: data, not text.
    ExpectAllFromTable(dialog.Handle(), PlayerStrings(), {IDC_cbDrive}, 26);

    // Switching the language relabels the open dialog, items and selection too.
    SendMessageW(GetDlgItem(dialog.Handle(), IDC_cbTime), CB_SETCURSEL, 2, 0);
    // Every text gets a marked twin in the Japanese slot, and switching to 4 relabels the open
    // dialog; item 2 of the time list, selected just before, must stay selected.
    TestTable japanese(PlayerStrings(), Language::kJapanese);
    ASSERT_TRUE(PlayerStrings().SetLanguage(4));
    // The English texts are no longer in the active table, so any control that kept one fails
    // here.
    ExpectAllFromTable(dialog.Handle(), PlayerStrings(), {IDC_cbDrive}, 26);
    for (const ShownText& shown : ShownTexts(dialog.Handle(), {IDC_cbDrive})) {
        // rfind with position 0 only matches at the start, so each text must begin with the mark.
        EXPECT_EQ(shown.text.rfind(L"\u27E6", 0), 0u) << winui::WideToUtf8(shown.text) << " was not relabelled";
    }
    // The whole Hours label is checked: the mark, the id of kSetregHours, a space and its English
    // "&Hours".
    EXPECT_EQ(Text(IDC_lblHours), L"\u27E6" + std::to_wstring(strings::kSetregHours) + L" &Hours");
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog.Handle(), IDC_cbTime), CB_GETCURSEL, 0, 0), 2);

    // A message the dialog shows speaks the same language.
    std::wstring boxText, boxCaption;
    // The hook stands in for the message box: it records what would be shown and answers OK, so
    // the test does not block.
    dialog.messageBoxHook = [&](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
        boxText = text;
        boxCaption = caption;
        return IDOK;
    };
    // writeFile is replaced by a lambda that writes nothing and returns false.
    dialog.writeFile = [](char, const CameraSettingsFields&) { return false; };
    // The test expects this click to bring the no-camera-folder message, in the marked table.
    SendMessageW(GetDlgItem(dialog.Handle(), IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(boxText, PlayerStrings().WideText(strings::kMsgNoCameraFolder));
    // The caption is the marked kStrError text, so the box's title follows the language too.
    EXPECT_EQ(boxCaption, L"\u27E6" + std::to_wstring(strings::kStrError) + L" Error");

    // Opened while the test language is active, it starts in it; back in
    // English it shows the designed captions again.
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    wchar_t caption[128] = {};
    GetWindowTextW(dialog.Handle(), caption, 128);
    // The caption starts out marked with no switch, since the table was already active at
    // creation.
    EXPECT_EQ(std::wstring(caption), L"\u27E6" + std::to_wstring(strings::kSetregCaption) + L" Camera Settings");
    // Switching back to 1 relabels the dialog from the English table.
    ASSERT_TRUE(PlayerStrings().SetLanguage(1));
    GetWindowTextW(dialog.Handle(), caption, 128);
    EXPECT_STREQ(caption, L"Camera Settings");
    EXPECT_EQ(Text(IDC_rgFlicker1), L"&60 Hz");
    ExpectAllFromTable(dialog.Handle(), PlayerStrings(), {IDC_cbDrive}, 26);
}

TEST(OstelTexts, EveryShownTextComesFromTheClockToolsTable) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    // The form gets an ini path in the temp folder, deleted at the end of the test.
    const std::string ini = winui::WideToUtf8(std::wstring(dir) + L"ostel-texts-test.ini");
    auto form = std::make_unique<TfrmZPXSetClk>(GetModuleHandleW(nullptr), ini);
    ASSERT_NE(form->Create(nullptr), nullptr);
    // The clock tool has its own translator, OstelStrings(); IDC_DCB is left out as data, and at
    // least 17 texts must show.
    ExpectAllFromTable(form->Handle(), OstelStrings(), {IDC_DCB}, 17);

    // The same relabelling as the player's windows.
    TestTable marked(OstelStrings(), Language::kJapanese);
    ASSERT_TRUE(OstelStrings().SetLanguage(4));
    for (const ShownText& shown : ShownTexts(form->Handle(), {IDC_DCB})) {
        EXPECT_EQ(shown.text.rfind(L"\u27E6", 0), 0u) << winui::WideToUtf8(shown.text) << " was not relabelled";
    }
    // The slot is emptied and English made active again so the marked texts do not reach later
    // tests; the form is destroyed before its ini file is deleted.
    OstelStrings().SetTable(Language::kJapanese, {});
    OstelStrings().SetLanguage(1);
    form.reset();
    DeleteFileW(winui::Utf8ToWide(ini).c_str());
}
