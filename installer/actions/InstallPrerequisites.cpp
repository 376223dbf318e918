// The prerequisites an installation needs before it starts: the .NET
// Framework and the package's other records, each installer started when
// one is at hand.
#include "installer/actions/AnsiText.h"
#include "installer/actions/Install.h"
#include "installer/core/Prerequisites.h"

namespace ardeno::installer {

bool Installation::PrerequisitesPresent() {
    DiskFileExistence files;
    if (header_.net.flags != 0 && !NetFrameworkPresent(header_.net.flags, registry_, files)) {
        prerequisiteMessage_ = Text(86, {RequiredNetVersionText(header_.net.flags)});
        StartPrerequisite(header_.net.redistributable, header_.net.offset, header_.net.size, std::string(),
                          NetDownloadAddress(header_.net));
        return false;
    }
    for (; nextPrerequisite_ < header_.prerequisites.size(); ++nextPrerequisite_) {
        const T3rdParty& record = header_.prerequisites[nextPrerequisite_];
        if (PrerequisitePresent(record, registry_, placeholders_, files)) continue;
        prerequisiteMessage_ = Text(89, {record.displayName});
        StartPrerequisite(record.installerFile, record.offset, record.size, record.parameters, record.downloadAddress);
        return false;
    }
    return true;
}

void Installation::StartPrerequisite(const std::string& installerFile, int32_t offset, int32_t size,
                                     const std::string& parameters, const std::string& downloadAddress) {
    prerequisiteInstaller_ = {};
    if (!installerFile.empty())
        prerequisiteInstaller_ = FindPrerequisiteInstaller(installerFile, offset, size, packagePath_, reader_, temp_);
    if (!prerequisiteInstaller_.path.empty()) {
        prerequisiteProcess_ = std::make_unique<PrerequisiteProcess>();
        const std::string error = prerequisiteProcess_->Start(prerequisiteInstaller_.path, parameters);
        prerequisiteMessage_.append("\r").append(error.empty() ? Text(87) : error);
    } else if (!downloadAddress.empty()) {
        prerequisiteMessage_.append("\r").append(Text(88)).append("\r").append(downloadAddress);
    }
}

}  // namespace ardeno::installer
