// The player's texts in Traditional Chinese. Ids without a text here show the English one.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

std::span<const winui::TextEntry> TraditionalChineseTexts() {
    return {};
}

}  // namespace ardeno::strings
