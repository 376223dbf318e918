// The player's texts in Japanese. Ids without a text here show the English one.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

std::span<const winui::TextEntry> JapaneseTexts() {
    return {};
}

}  // namespace ardeno::strings
