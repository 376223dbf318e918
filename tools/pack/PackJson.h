#pragma once
// The package description (JSON) read into a PackageContents, and a parsed
// header written as JSON. Package texts are single-byte code-page text:
// JSON strings carry them as Latin-1 (U+0000-U+00FF, one byte each).
#include <nlohmann/json.hpp>
#include <string>

#include "installer/core/PackageHeader.h"
#include "installer/core/PackageWriter.h"

namespace ardeno::pack {

// Reads files named by the description relative to `baseFolder`. Throws
// std::runtime_error naming the field at fault.
installer::PackageContents ContentsFromJson(const nlohmann::json& description, const std::string& baseFolder);

nlohmann::ordered_json HeaderToJson(const installer::PackageHeader& header);

std::string ToLatin1(const std::string& utf8);
std::string FromLatin1(const std::string& bytes);

}  // namespace ardeno::pack
