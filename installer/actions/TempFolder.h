#pragma once
// The installer's private temporary folder: a new folder with a random name
// inside the system's temporary folder, so extracted files (the support
// library among them, which an elevated installer loads) never sit under
// names another program could predict or plant.
#include <string>

namespace ardeno::installer {

class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Creates the folder inside `parentUtf8` (empty: the system's temporary
    // folder). A name that exists already is never reused. False when no
    // folder could be made.
    bool Create(const std::string& parentUtf8 = {});
    // The folder with its trailing backslash; empty before Create.
    const std::string& Path() const { return path_; }
    // A path in the folder for `name` that names no file yet: the name
    // itself, else a number from 2 up before its extension (readme2.txt,
    // readme3.txt), appended when it has none.
    std::string UniquePath(const std::string& name) const;
    // Deletes the folder with everything in it. True when it is gone.
    bool Remove();

private:
    std::string path_;
};

// The name with `number` before its extension ("readme.txt", 2 ->
// "readme2.txt"; "LICENSE", 3 -> "LICENSE3").
std::string NumberedName(const std::string& name, unsigned number);

// Deletes a folder and everything in it; links inside it are removed, not
// followed. True when the folder is gone.
bool RemoveFolderTree(const std::wstring& folder);

}  // namespace ardeno::installer
