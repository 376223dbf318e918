// The player's texts in Simplified Chinese. Ids without a text here show the English one.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

std::span<const winui::TextEntry> SimplifiedChineseTexts() {
    return {};
}

}  // namespace ardeno::strings
