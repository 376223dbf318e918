/*
 * Helpers for the installation logic. One joins the product title. One spreads "required" marks
 * through the component list in repeated passes. One fills the "%s" and "%d" slots of package
 * texts. The rest compare and upper-case text with ASCII-only case folding. All three case helpers
 * fold each byte through FoldAscii, so equality, ordering and upper-casing agree on every byte.
 */
#include "installer/core/InstallModel.h"

#include <algorithm>

namespace ardeno::installer {

namespace {

// Only a to z change; bytes of 0x80 and above are code-page characters and pass through unchanged.
char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ProductTitle(std::string_view publisher, std::string_view product, std::string_view version) {
    std::string title;
    for (std::string_view part : {publisher, product, version}) {
        if (part.empty()) continue;
        if (!title.empty()) title += ' ';
        title += part;
    }
    return title;
}

// Clears every mark first, then repeats whole passes until one marks nothing new, since a
// component can require one earlier in the list. Example: 2 is selected and requires 1, 1 requires
// 0. Pass one skips 1, which is still unmarked, and marks 1 from 2. Pass two marks 0 from 1. Pass
// three adds nothing, so the loop stops.
void ComputeRequired(std::vector<Component>& components) {
    for (Component& c : components) c.required = false;
    bool marked = true;
    while (marked) {
        marked = false;
        for (const Component& c : components) {
            if (!c.selected && !c.required) continue;
            for (uint8_t index : c.requiredIndexes) {
                if (index >= components.size() || components[index].required) continue;
                components[index].required = true;
                marked = true;
            }
        }
    }
}

std::string FormatPackageText(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" that is the last character is copied as it is.
        if (text[i] == '%' && i + 1 < text.size()) {
            const char kind = text[i + 1];
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (kind == 's' || kind == 'd') {
                // A slot with no argument left adds nothing but still uses up its turn: "%s of %d"
                // with {"3"} gives "3 of ".
                if (next < args.size()) out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}

// Bytes are compared unsigned after folding; when one text is a prefix of the other, the shorter
// sorts first.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

}  // namespace ardeno::installer
