/*
 * Turns the component folder trees into the work of an installation: files to copy, shortcuts and
 * internet links to create. ResolveFolderNames must run first, since the walk takes each top-level
 * folder's path and common flag from it. BuildWorkLists then walks every selected or required
 * component with one Walker, which appends to a shared WorkLists and stops at the first file index
 * past the file table, leaving only the error. AddUninstaller afterwards puts the uninstaller's
 * copy in front, and AddUninstallShortcut relies on it being first.
 */
#include "installer/core/WorkLists.h"

#include <algorithm>

namespace ardeno::installer {

namespace {

// A dot before the last backslash belongs to a folder name, so the extension is appended:
// "a.b\\setup" gives "a.b\\setup.lnk", while "tool.exe" gives "tool.lnk".
std::string ChangeExtension(const std::string& name, const std::string& extension) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + extension;
    return name.substr(0, dot) + extension;
}

// An empty folder yields the bare name, with no leading backslash.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

// Every descendant takes the flag; the visiting order does not matter.
void MarkCommon(FolderNode& node, bool common) {
    // Explicit stack: a package's tree may be deep.
    std::vector<FolderNode*> pending{&node};
    while (!pending.empty()) {
        FolderNode* n = pending.back();
        pending.pop_back();
        n->common = common;
        for (FolderNode& child : n->children) pending.push_back(&child);
    }
}

// Holds references only: the file table and the lists must outlive it, and a failure is reported
// through lists_.error.
class Walker {
public:
    Walker(const std::vector<PackagedFile>& files, bool portable, WorkLists& lists)
        : files_(files), portable_(portable), lists_(lists) {}

    bool Walk(const FolderNode& root) {
        struct Frame {
            const FolderNode* node;
            std::string path;
            bool desktop;
            size_t next;
        };
        // `next` is the index of the next child to descend into; a folder's items are handled only
        // once all its children have been walked and popped.
        std::vector<Frame> stack{{&root, root.path, false, 0}};
        while (!stack.empty()) {
            // The reference is taken anew on each pass because push_back may reallocate the stack;
            // after a push the loop continues before `top` is used again.
            Frame& top = stack.back();
            if (top.next < top.node->children.size()) {
                const FolderNode& child = top.node->children[top.next++];
                // Children of the component root use the path ResolveFolderNames set, or their raw
                // name when that is empty; deeper folders join onto their parent's path. Only a
                // top-level "%DESKTOP%" folder is marked, so its subfolders do not count as
                // desktop.
                const bool topLevel = stack.size() == 1;
                std::string path =
                    topLevel ? (child.path.empty() ? child.name : child.path) : Join(top.path, child.name);
                stack.push_back({&child, std::move(path), topLevel && child.name == "%DESKTOP%", 0});
                continue;
            }
            for (const TreeItem& item : top.node->items)
                if (!Item(item, top.path, top.node->common, top.desktop)) return false;
            stack.pop_back();
        }
        return true;
    }

private:
    // Sets the error text; every caller returns false at once, which ends the whole walk.
    bool Known(uint16_t index) {
        if (index < files_.size()) return true;
        lists_.error = "A file index (" + std::to_string(index) + ") lies past the file table";
        return false;
    }

    bool Item(const TreeItem& item, const std::string& folder, bool common, bool desktop) {
        switch (item.kind) {
            case ItemKind::kFile: {
                if (!Known(item.fileIndex)) return false;
                // Only the low two bits of the replace rule are kept, and the shared flag comes
                // from the folder's common flag.
                CopyWork copy{Join(folder, files_[item.fileIndex].name),  item.fileIndex, common,
                              static_cast<uint8_t>(item.replaceRule & 3), item.noLog,     item.registerAfter};
                // Keeps copies sorted by file index, with a new entry placed after any equal ones:
                // with indexes [2,5,5], another 5 goes last and a 3 goes between 2 and 5.
                auto at = std::upper_bound(lists_.copies.begin(), lists_.copies.end(), item.fileIndex,
                                           [](uint16_t index, const CopyWork& c) { return index < c.fileIndex; });
                lists_.copies.insert(at, std::move(copy));
                // Each file item adds its size, so a file placed twice is counted twice.
                lists_.totalSize += files_[item.fileIndex].size;
                return true;
            }
            case ItemKind::kShortcut: {
                // Portable runs skip shortcuts before any index check, so an out-of-range index in
                // a skipped item does not fail the build.
                if (portable_) return true;
                if (!Known(item.fileIndex)) return false;
                if (item.iconFileIndex != kNoFileIndex && !Known(item.iconFileIndex)) return false;
                ShortcutWork s;
                s.targetIndex = item.fileIndex;
                s.folder = folder;
                s.path = ShortcutPath(folder, files_[item.fileIndex].name, item.customName);
                s.customName = item.customName;
                s.description = item.description;
                s.arguments = item.arguments;
                s.iconIndex = item.iconIndex;
                s.iconFileIndex = item.iconFileIndex;
                lists_.shortcuts.push_back(std::move(s));
                // When several shortcuts lie in the desktop folder, the last one met is kept.
                if (desktop) lists_.desktopShortcut = static_cast<int>(lists_.shortcuts.size()) - 1;
                return true;
            }
            case ItemKind::kUrl: {
                if (portable_) return true;
                if (item.iconFileIndex != kNoFileIndex && !Known(item.iconFileIndex)) return false;
                lists_.urls.push_back({item.url, item.baseName, Join(folder, item.baseName) + ".url", item.iconIndex,
                                       item.iconFileIndex});
                return true;
            }
        }
        // An item of any other kind is passed over without error.
        return true;
    }

    const std::vector<PackagedFile>& files_;
    bool portable_;
    WorkLists& lists_;
};

}  // namespace

// The static empty string keeps the returned reference valid for an index past the table, which
// reads the same as a file that is not installed.
const std::string& WorkLists::Destination(uint16_t fileIndex) const {
    static const std::string kNone;
    return fileIndex < destinations.size() ? destinations[fileIndex] : kNone;
}

// Only the top-level folders are resolved here; deeper ones get their paths during the walk by
// joining names.
void ResolveFolderNames(std::vector<Component>& components, const Placeholders& placeholders) {
    for (Component& component : components) {
        for (FolderNode& top : component.root.children) {
            const ResolvedPath resolved = placeholders.Resolve(top.name);
            top.path = resolved.path;
            MarkCommon(top, resolved.common);
        }
    }
}

WorkLists BuildWorkLists(const std::vector<Component>& components, const std::vector<PackagedFile>& files,
                         bool portable) {
    WorkLists lists;
    Walker walker(files, portable, lists);
    for (const Component& component : components) {
        if (!component.selected && !component.required) continue;
        // The error is copied before the lists are reset, so partial work is discarded while the
        // message survives.
        if (!walker.Walk(component.root)) {
            const std::string error = lists.error;
            lists = WorkLists();
            lists.error = error;
            return lists;
        }
    }
    // Built after all components; when a file index is copied more than once, the last copy in the
    // list sets its destination.
    lists.destinations.assign(files.size(), std::string());
    for (const CopyWork& copy : lists.copies) lists.destinations[copy.fileIndex] = copy.target;
    return lists;
}

void AddUninstaller(WorkLists& lists, const std::vector<PackagedFile>& files, const std::string& windowsFolder,
                    int windowsMajor) {
    // Both uninstallers sit at the end of the table: with 10 files, Windows 6 and later takes
    // index 9, earlier versions index 8.
    if (files.size() < 2) {
        lists.error = "The file table lacks the uninstaller";
        return;
    }
    const bool vista = windowsMajor >= 6;
    CopyWork copy;
    copy.fileIndex = static_cast<uint16_t>(files.size() - (vista ? 1 : 2));
    copy.target = WithoutTrailingBackslash(windowsFolder) + (vista ? "\\UnVantleV.exe" : "\\UnVantle.exe");
    copy.shared = true;
    copy.replaceRule = 1;
    // Resize keeps existing entries and guarantees the index fits. After the insert, copies starts
    // with the uninstaller ahead of the file-index order.
    lists.destinations.resize(files.size());
    lists.destinations[copy.fileIndex] = copy.target;
    lists.copies.insert(lists.copies.begin(), std::move(copy));
}

void AddUninstallShortcut(WorkLists& lists, const Placeholders& placeholders, const std::string& logPath,
                          const UninstallShortcutTexts& texts) {
    // Empty copies means no uninstaller was added, and front() below would be invalid.
    if (lists.copies.empty()) return;
    const ResolvedPath menu = placeholders.Resolve("%APPMENU%\\UnVantle.lnk");
    // An unknown placeholder, or a result still starting with '%', gives no shortcut.
    if (!menu.known || menu.path.starts_with('%')) return;
    const std::string& resolved = menu.path;
    ShortcutWork s;
    s.targetIndex = lists.copies.front().fileIndex;
    // Without a backslash the whole resolved path becomes the folder.
    s.folder = resolved.substr(0, resolved.find_last_of('\\'));
    s.customName = FormatPackageText(texts.nameText, {texts.productName});
    s.path = s.customName.empty() ? resolved : ShortcutPath(s.folder, std::string(), s.customName);
    s.description = FormatPackageText(texts.descriptionText, {texts.productTitle});
    // Quoted so a log path with spaces stays a single argument.
    s.arguments = "\"" + logPath + "\"";
    s.iconIndex = 0;
    s.iconFileIndex = kNoFileIndex;
    lists.shortcuts.push_back(std::move(s));
}

// With folder "C:\\Apps" and target "tool.exe": no custom name gives "C:\\Apps\\tool.lnk", custom
// name "My Tool" gives "C:\\Apps\\My Tool.lnk".
std::string ShortcutPath(const std::string& folder, const std::string& targetName, const std::string& customName) {
    if (!customName.empty()) return Join(folder, customName) + ".lnk";
    return Join(folder, ChangeExtension(targetName, ".lnk"));
}

}  // namespace ardeno::installer
