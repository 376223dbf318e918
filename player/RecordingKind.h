#pragma once
#include <string_view>

namespace ardeno {

// The kind of a recording, decided by its file name's extension alone.
enum RecordingKind {
    rkNone = 0,
    rkAvi = 1,
    rkM4v = 2,
    rkTkm = 3,
};

// The extension is the name from its last dot, compared without regard to
// ASCII letter case; a dot in a folder name is no extension.
inline RecordingKind RecordingKindOfPath(std::string_view path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos) return rkNone;
    std::string_view extension = path.substr(dot);
    if (extension.find_first_of("\\/") != std::string_view::npos) return rkNone;
    auto is = [extension](std::string_view lower) {
        if (extension.size() != lower.size()) return false;
        for (size_t i = 0; i < lower.size(); ++i) {
            char c = extension[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower[i]) return false;
        }
        return true;
    };
    if (is(".avi")) return rkAvi;
    if (is(".m4v")) return rkM4v;
    if (is(".tkm")) return rkTkm;
    return rkNone;
}

}  // namespace ardeno
