#pragma once
// The player's visible texts: one table per language (English.cpp,
// TraditionalChinese.cpp, ...) keyed by the ids of StringIds.h.
#include <span>

#include "player/strings/StringIds.h"
#include "winui/Translations.h"

namespace ardeno::strings {

std::span<const winui::TextEntry> EnglishTexts();
std::span<const winui::TextEntry> TraditionalChineseTexts();
std::span<const winui::TextEntry> SimplifiedChineseTexts();
std::span<const winui::TextEntry> JapaneseTexts();
std::span<const winui::TextEntry> KoreanTexts();

}  // namespace ardeno::strings

namespace ardeno {

// The player's translator, English active until the settings name another
// language; every window of the player shows its texts.
winui::Translator& PlayerStrings();

}  // namespace ardeno
