#pragma once
#include <functional>
#include <string>
#include <vector>

#include "installer/core/PackageHeader.h"
#include "installer/core/PackageReader.h"

namespace ardeno::installer {

// Told of each inline file record as the settings field that announces it
// is taken: the field number, the file's name and its inflated content. The
// caller extracts it where it decides (the installer: its temporary folder).
using InlineFileHandler = std::function<void(int field, const std::string& name, const std::vector<uint8_t>& content)>;

// The header in the three steps the installer takes it. Each reads on from
// where the reader stands and fills `header`; any fault is a PackageError.
// Fields 1 to 8: texts, settings string, reserved bytes, flags, fonts.
void ReadHeaderFront(PackageReader& reader, PackageHeader& header);
// The settings fields with their inline file records.
void ReadSettingsFields(PackageReader& reader, PackageHeader& header, const InlineFileHandler& inlineFile);
// Components, file table, folder trees and everything after them.
void ReadHeaderRest(PackageReader& reader, PackageHeader& header);

// All three steps from an opened reader.
PackageHeader ReadHeader(PackageReader& reader, const InlineFileHandler& inlineFile = {});

}  // namespace ardeno::installer

namespace ardeno::installer {

class FileSink;

// Streams packaged file `index` (not an inline one) into `sink`, checking its
// size and CRC-32 against the file table.
void ExtractPackagedFile(PackageReader& reader, const PackageHeader& header, size_t index, FileSink& sink,
                         const std::function<void(size_t)>& progress = {});

}  // namespace ardeno::installer
