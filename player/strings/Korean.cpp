// The player's texts in Korean. Ids without a text here show the English one.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

std::span<const winui::TextEntry> KoreanTexts() {
    return {};
}

}  // namespace ardeno::strings
