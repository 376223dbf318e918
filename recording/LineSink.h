#pragma once
#include <string_view>

namespace ardeno {

// Where per-frame diagnostic lines go (the player's diagnostics list; a
// test's vector; the CLI's stderr).
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void AddLine(std::string_view line) = 0;
};

}  // namespace ardeno
