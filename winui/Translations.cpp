/*
 * Keeps one sparse table of text pointers per language, indexed by string id, and answers lookups
 * from the active language with English as the fallback. Windows register through Attach and get
 * LanguageChanged whenever the active language or its table changes. Format texts are checked
 * against the English text's argument signature, built by FormatArguments, before printf reads
 * them. The free functions push translated text onto captions, control texts, tooltips, menu items
 * and combo-box items.
 */
#include "winui/Translations.h"

#include <commctrl.h>

#include <algorithm>

#include "winui/Controls.h"
#include "winui/Text.h"

namespace ardeno::winui {

namespace {

size_t Slot(Language language) {
    // Language numbers start at 1, so kEnglish is slot 0 and kKorean slot 4.
    return static_cast<size_t>(static_cast<int>(language) - 1);
}

}  // namespace

Translator::Translator(std::span<const TextEntry> english) {
    // The other languages' tables start empty, so every lookup falls back to English until
    // SetTable fills them.
    tables_[Slot(Language::kEnglish)] = Index(english);
}

std::vector<const char*> Translator::Index(std::span<const TextEntry> texts) {
    std::vector<const char*> index;
    for (const TextEntry& entry : texts) {
        // Negative ids and null texts are skipped; for a repeated id, the last entry's text wins.
        if (entry.id < 0 || !entry.text) continue;
        const auto slot = static_cast<size_t>(entry.id);
        // The index grows to the largest id seen, with null in the gaps: entries for ids 1 and 4
        // give five slots, with 0, 2 and 3 null.
        if (slot >= index.size()) index.resize(slot + 1, nullptr);
        index[slot] = entry.text;
    }
    return index;
}

void Translator::SetTable(Language language, std::span<const TextEntry> texts) {
    tables_[Slot(language)] = Index(texts);
    // A change to an inactive language's table changes nothing on screen, so only the active one
    // relabels.
    if (language == active_) Relabel();
}

bool Translator::SetLanguage(int number) {
    // Only 1 to kLanguageCount name a language; 0 or 6 leave the active language as it was.
    if (number < 1 || number > kLanguageCount) return false;
    active_ = static_cast<Language>(number);
    Relabel();
    return true;
}

std::string_view Translator::Text(int id) const {
    if (id < 0) return {};
    const auto slot = static_cast<size_t>(id);
    for (const auto* table : {&tables_[Slot(active_)], &tables_[Slot(Language::kEnglish)]}) {
        // An empty text counts as missing, so a translation left as "" shows the English text
        // instead.
        if (slot < table->size() && (*table)[slot] && *(*table)[slot]) return (*table)[slot];
    }
    return {};
}

std::wstring Translator::WideText(int id) const {
    return Utf8ToWide(Text(id));
}

std::string_view Translator::FormatPattern(int id) const {
    const std::string_view text = Text(id);
    if (active_ == Language::kEnglish) return text;
    const auto& english = tables_[Slot(Language::kEnglish)];
    const auto slot = static_cast<size_t>(id);
    // An id English has no text for keeps the translation, since there is nothing to check it
    // against.
    if (id < 0 || slot >= english.size() || !english[slot]) return text;
    const std::string_view original = english[slot];
    const auto wanted = FormatArguments(original);
    // Example: English "%d of %d" reads "ii", and a translation "%s of %d" reads "si", so the
    // English text is used. When the English text has no valid signature itself, it is returned as
    // is.
    return wanted && FormatArguments(text) == wanted ? text : original;
}

std::optional<std::string> FormatArguments(std::string_view format) {
    std::string arguments;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // "%%" is skipped whole: this step passes the first '%', and the loop's own ++i passes the
        // second.
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
        // A '*' width takes an int argument of its own, read before the value.
        if (i < format.size() && format[i] == '*') {
            arguments += 'i';
            ++i;
        }
        while (i < format.size() && isDigit(format[i])) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                arguments += 'i';
                ++i;
            }
            while (i < format.size() && isDigit(format[i])) ++i;
        }
        std::string_view size;
        // Two-letter modifiers are tried before their one-letter prefixes, so "ll" is not taken as
        // "l".
        for (std::string_view modifier : {"hh", "ll", "h", "l", "j", "z", "t", "L", "I64"}) {
            if (format.substr(i, modifier.size()) == modifier) {
                size = modifier;
                i += modifier.size();
                break;
            }
        }
        // A format ending partway through a conversion, such as a lone trailing '%', is refused.
        if (i >= format.size()) return std::nullopt;
        const char conversion = format[i];
        // Worked case: "%-*.2lld" passes '-', reads '*' as 'i', skips ".2", takes "ll", and 'd'
        // then adds 'L', giving "iL".
        if (std::string_view("diouxXc").find(conversion) != std::string_view::npos) {
            if (size == "ll" || size == "j" || size == "I64") {
                arguments += 'L';
            } else if (size == "z" || size == "t") {
                arguments += 'z';
            } else {
                // "hh" and "h" values arrive promoted to int, so they read as 'i', the same as
                // unmodified ones.
                arguments += size == "l" ? 'l' : 'i';
            }
        } else if (std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos) {
            arguments += size == "L" ? 'F' : 'f';
        } else if (conversion == 's') {
            arguments += 's';
        } else if (conversion == 'p') {
            arguments += 'p';
        } else {
            // Any other conversion letter, "%n" among them, makes the whole format unusable.
            return std::nullopt;
        }
    }
    return arguments;
}

std::vector<int> Translator::Ids() const {
    size_t longest = 0;
    for (const auto& table : tables_) longest = std::max(longest, table.size());
    std::vector<int> ids;
    // Ids come out in ascending order, and the break keeps an id found in several tables from
    // being listed twice.
    for (size_t id = 0; id < longest; ++id) {
        for (const auto& table : tables_) {
            if (id < table.size() && table[id]) {
                ids.push_back(static_cast<int>(id));
                break;
            }
        }
    }
    return ids;
}

void Translator::Attach(Window* window) {
    // Attaching a window twice keeps one entry, so it is relabelled only once.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Translator::Detach(Window* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void Translator::Relabel() {
    // A window may close (and detach) while relabelling.
    const std::vector<Window*> live = windows_;
    for (Window* window : live) {
        // Membership is checked again for each window, so one detached earlier in this pass is not
        // called.
        if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) window->LanguageChanged();
    }
}

void ApplyLabels(HWND window, const Translator& strings, std::span<const Label> labels) {
    for (const Label& label : labels) {
        const HWND target = label.controlId == 0 ? window : GetDlgItem(window, label.controlId);
        // A control id the window lacks is skipped; an id with no text sets an empty caption.
        if (target) SetWindowTextW(target, strings.WideText(label.stringId).c_str());
    }
}

HWND CreateHints(HWND window) {
    // The tooltip window is owned by `window` and created with its instance; TTS_NOPREFIX shows
    // '&' as typed.
    return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
}

void ApplyHints(HWND tooltip, HWND window, const Translator& strings, std::span<const Label> hints) {
    for (const Label& hint : hints) {
        const HWND control = GetDlgItem(window, hint.controlId);
        if (!control) continue;
        std::wstring text = strings.WideText(hint.stringId);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch
        // that control's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text.data();
        // Asking for the old tool would copy its text into ours, whatever
        // its length: take it away and add it again instead.
        SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void ApplyMenuLabels(HMENU menu, const Translator& strings, std::span<const MenuLabel> labels) {
    for (const MenuLabel& label : labels) {
        std::wstring text = strings.WideText(label.stringId);
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = text.data();
        // byPosition decides whether `item` is read as a position or as a command id.
        SetMenuItemInfoW(menu, label.item, label.byPosition ? TRUE : FALSE, &info);
    }
}

void ApplyItems(HWND combo, const Translator& strings, std::span<const int> stringIds) {
    // The selection is kept by index, so it stays on the same item only if stringIds keeps its
    // order.
    const int selected = ComboGetIndex(combo);
    ComboClear(combo);
    for (int id : stringIds) ComboAdd(combo, strings.Text(id));
    // An index of -1 (nothing selected) leaves the refilled list with no selection.
    if (selected >= 0) ComboSetIndex(combo, selected);
}

}  // namespace ardeno::winui
