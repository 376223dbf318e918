#pragma once
#include <stdexcept>
#include <string>

namespace ardeno::installer {

// Every failure to read a setup package: the installer shows the message as
// it is, so it names the package and what is wrong with it.
class PackageError : public std::runtime_error {
public:
    explicit PackageError(const std::string& message) : std::runtime_error(message) {}
};

// "The setup package NAME is damaged: WHAT."
[[noreturn]] void ThrowDamaged(const std::string& packageName, const std::string& what);

}  // namespace ardeno::installer
