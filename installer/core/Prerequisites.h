#pragma once
// Whether the .NET Framework and the package's other prerequisites are
// present, and what the prerequisite page names when they are not.
#include <cstdint>
#include <string>

#include "installer/core/InstallLog.h"
#include "installer/core/PackageHeader.h"
#include "installer/core/Placeholders.h"
#include "installer/core/RegistryScript.h"

namespace ardeno::installer {

// The package builder's own .NET download page: a package that keeps it
// gets the required version appended ("?v=2.0").
inline constexpr char kBuilderNetDownloadPage[] = "https://dotnet.microsoft.com/download/dotnet-framework";

// The .NET tests of the package format for the flagged versions, in the
// order 3.5, 3.0, 2.0, 1.1, 1.0; true when no version is flagged or the
// first flagged one found present is enough. The tests are registry tests;
// `files` is not consulted.
bool NetFrameworkPresent(uint8_t flags, RegistryTarget& registry, FileExistence& files);

// "3.5", "3.0", "2.0", "1.1" or "1.0": the first flagged version in the
// order of the tests, which the prerequisite page names; empty without flags.
std::string RequiredNetVersionText(uint8_t flags);

// The download address for .NET: with "?v=" + version appended when it is
// the builder's default page.
std::string NetDownloadAddress(const NetRequirement& net);

// A record with neither registry key nor file is never present (its
// installer always runs). Otherwise the key ("HKEY_LOCAL_MACHINE\Software\..",
// root name in any case) must open; with the value check set, the value
// "InstallSuccess" must exist and, when expected data is given, equal it (a
// REG_DWORD against the data read as a decimal number, which counts as
// different when it is not one; a text without regard to case); a file, after
// placeholder expansion, must exist.
bool PrerequisitePresent(const T3rdParty& record, RegistryTarget& registry, const Placeholders& placeholders,
                         FileExistence& files);

}  // namespace ardeno::installer
