#pragma once
#include <windows.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ardeno::winui {

// The languages of the user interface, numbered as the settings file's
// TestLanguage names them.
enum class Language : int {
    kEnglish = 1,
    kTraditionalChinese = 2,
    kSimplifiedChinese = 3,
    kJapanese = 4,
    kKorean = 5,
};
constexpr int kLanguageCount = 5;

// One row of a language's table: a program's string id and its UTF-8 text.
struct TextEntry {
    int id;
    const char* text;
};

// A program's visible texts, one table per language, English complete and
// the others falling back to English wherever they have no text. Windows
// that show these texts register while they live; switching the language
// relabels every one of them. The tables are the program's static data: the
// translator keeps pointers to their texts.
class Translator {
public:
    // A window that shows texts of this translator.
    class Window {
    public:
        virtual void LanguageChanged() = 0;

    protected:
        ~Window() = default;
    };

    explicit Translator(std::span<const TextEntry> english);
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Replaces one language's table (English included). Live windows are
    // relabelled when it is the active language.
    void SetTable(Language language, std::span<const TextEntry> texts);

    // Makes a language active and relabels every live window. A number that
    // names no language changes nothing and gives false.
    bool SetLanguage(int number);
    Language Active() const { return active_; }

    // The active language's text of `id`, English where it has none, empty
    // for an id no table knows.
    std::string_view Text(int id) const;
    std::wstring WideText(int id) const;
    // A format text ("%d", "%2.2d:%2.2d") filled in with printf's rules. A
    // translation whose conversions differ from the English text's (a typo
    // such as "%s" for "%d", one too many, a "%n") would read the arguments
    // wrongly: the English text is used instead.
    template <typename... Args>
    std::string Format(int id, Args... args) const {
        const std::string pattern(FormatPattern(id));
        if constexpr (sizeof...(Args) == 0) {
            return pattern;
        } else {
            const int length = std::snprintf(nullptr, 0, pattern.c_str(), args...);
            if (length <= 0) return {};
            std::string text(static_cast<size_t>(length) + 1, '\0');
            std::snprintf(text.data(), text.size(), pattern.c_str(), args...);
            text.resize(static_cast<size_t>(length));
            return text;
        }
    }
    // The text Format fills in for `id`.
    std::string_view FormatPattern(int id) const;
    // Every id some table gives a text.
    std::vector<int> Ids() const;

    void Attach(Window* window);
    void Detach(Window* window);
    size_t LiveWindows() const { return windows_.size(); }

private:
    static std::vector<const char*> Index(std::span<const TextEntry> texts);
    void Relabel();

    std::array<std::vector<const char*>, kLanguageCount> tables_;
    Language active_ = Language::kEnglish;
    std::vector<Window*> windows_;
};

// The arguments a printf format text reads, one letter each ('i' int, 'l'
// long, 'L' long long, 'z' size_t, 'f' double, 'F' long double, 's' text,
// 'p' pointer; a '*' width or precision reads an 'i'); nothing for a text printf could not
// use safely (a "%n", an unknown or unfinished conversion). Literal "%%"
// reads nothing.
std::optional<std::string> FormatArguments(std::string_view format);

// A control of a window and the string shown on it; control 0 is the
// window's own caption.
struct Label {
    int controlId;
    int stringId;
};
void ApplyLabels(HWND window, const Translator& strings, std::span<const Label> labels);

// Hints: a tooltip control for a window's controls, and the hint of each
// control from the table (replacing the one it had).
HWND CreateHints(HWND window);
void ApplyHints(HWND tooltip, HWND window, const Translator& strings, std::span<const Label> hints);

// A menu item by its command id (found in submenus too), or by its position
// in the menu given (the titles of a menu bar's menus).
struct MenuLabel {
    UINT item;
    bool byPosition;
    int stringId;
};
void ApplyMenuLabels(HMENU menu, const Translator& strings, std::span<const MenuLabel> labels);

// Refills a drop-down list with translated items, keeping the selection.
void ApplyItems(HWND combo, const Translator& strings, std::span<const int> stringIds);

}  // namespace ardeno::winui
