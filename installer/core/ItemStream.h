#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/PackageHeader.h"

namespace ardeno::installer {

// Decodes a folder's item stream; every file index must be below
// `fileCount`, and shortcut names must be safe file names. Codes that are
// not items are passed over one byte at a time.
std::vector<FolderItem> ParseItemStream(const std::vector<uint8_t>& bytes, size_t fileCount,
                                        const std::string& packageName);
std::vector<uint8_t> EncodeItemStream(const std::vector<FolderItem>& items);

// The file types block: records one after the other to its end.
std::vector<TFileType> ParseFileTypes(const std::vector<uint8_t>& bytes, size_t fileCount,
                                      const std::string& packageName);
std::vector<uint8_t> EncodeFileTypes(const std::vector<TFileType>& types);
// How the wizard lists a type: ".ext -> description (open, print)".
std::string FileTypeListing(const TFileType& type);

}  // namespace ardeno::installer
