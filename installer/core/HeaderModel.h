#pragma once
#include <functional>
#include <string>
#include <vector>

#include "installer/core/InstallModel.h"
#include "installer/core/PackageHeader.h"

// From the package header as read to what the installation works with.
namespace ardeno::installer {

using TextConversion = std::function<std::string(const std::string&)>;

// The header's texts through `convert` (the installer: code page to UTF-8),
// in the two parts the installer reads: the texts, settings fields and
// fonts, then everything after the settings fields. Byte streams (item
// streams, the registry script) stay as read.
void ConvertFrontTexts(PackageHeader& header, const TextConversion& convert);
void ConvertRestTexts(PackageHeader& header, const TextConversion& convert);

// The components with their folder trees and items, and the file table, in
// the installation's own model.
std::vector<Component> ComponentsFromHeader(const std::vector<TComponentData>& components);
std::vector<PackagedFile> PackagedFilesFromHeader(const std::vector<FileEntry>& files);

}  // namespace ardeno::installer
