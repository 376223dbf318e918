/*
 * Builds the one shared translator on first use, with English as its base table, then registers
 * the four other languages' tables once.
 */
#include "player/strings/PlayerStrings.h"

namespace ardeno {

winui::Translator& PlayerStrings() {
    static winui::Translator translator(strings::EnglishTexts());
    // The lambda runs once, under C++'s thread-safe static initialisation, so the tables are never
    // registered twice.
    static const bool filled = [] {
        translator.SetTable(winui::Language::kTraditionalChinese, strings::TraditionalChineseTexts());
        translator.SetTable(winui::Language::kSimplifiedChinese, strings::SimplifiedChineseTexts());
        translator.SetTable(winui::Language::kJapanese, strings::JapaneseTexts());
        translator.SetTable(winui::Language::kKorean, strings::KoreanTexts());
        return true;
    }();
    static_cast<void>(filled);
    return translator;
}

}  // namespace ardeno
