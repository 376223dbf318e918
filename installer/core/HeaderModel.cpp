/*
 * Turns a read PackageHeader into the installation's own model, and runs its texts through a
 * conversion the caller supplies. ConvertFrontTexts and ConvertRestTexts rewrite strings in place,
 * split to match the stages in which the header is read, so the front can be converted before the
 * rest has been read. ComponentsFromHeader and PackagedFilesFromHeader then copy the components,
 * their folder trees and the file table into Component and PackagedFile values. On the way they
 * recurse through the folders and map each item variant to a TreeItem. Nothing here reads or
 * checks bytes: indexes and names are used as the reader left them.
 */
#include "installer/core/HeaderModel.h"

#include <type_traits>
#include <variant>

namespace ardeno::installer {

namespace {

// Only the face name is text; colour, size, style and charset are numbers and stay as read.
void ConvertFont(FontRecord& font, const TextConversion& convert) {
    font.name = convert(font.name);
}

// Converts the folder's own name and the text fields of its URL and shortcut items, then recurses
// into the children. Copy items hold only a file index and flags, so the visitor leaves them
// alone.
void ConvertFolder(TComponentFolder& folder, const TextConversion& convert) {
    folder.name = convert(folder.name);
    for (FolderItem& item : folder.items) {
        std::visit(
            [&](auto& data) {
                using Item = std::decay_t<decltype(data)>;
                if constexpr (std::is_same_v<Item, TURLData>) {
                    data.url = convert(data.url);
                    data.baseName = convert(data.baseName);
                } else if constexpr (std::is_same_v<Item, TShortcutData>) {
                    data.customName = convert(data.customName);
                    data.description = convert(data.description);
                    data.arguments = convert(data.arguments);
                }
            },
            item);
    }
    for (TComponentFolder& child : folder.children) ConvertFolder(child, convert);
}

// Maps one header item to a TreeItem by its variant alternative; anything that is neither a URL
// nor a shortcut is taken as a copy item.
TreeItem ItemFromHeader(const FolderItem& item) {
    TreeItem out;
    if (const auto* url = std::get_if<TURLData>(&item)) {
        out.kind = ItemKind::kUrl;
        out.url = url->url;
        out.baseName = url->baseName;
        out.iconIndex = url->iconIndex;
        out.iconFileIndex = url->iconFile;
    } else if (const auto* shortcut = std::get_if<TShortcutData>(&item)) {
        out.kind = ItemKind::kShortcut;
        out.fileIndex = shortcut->target;
        out.customName = shortcut->customName;
        out.description = shortcut->description;
        out.arguments = shortcut->arguments;
        out.iconIndex = shortcut->iconIndex;
        out.iconFileIndex = shortcut->iconFile;
    } else {
        const auto& copy = std::get<TCopyData>(item);
        out.kind = ItemKind::kFile;
        out.fileIndex = copy.file;
        // Only the two low bits of code are kept as the replace rule, so a code of 7 gives 3; the
        // other flags come from NotLogged and Register.
        out.replaceRule = static_cast<uint8_t>(copy.code & 3);
        out.noLog = copy.NotLogged();
        out.registerAfter = copy.Register();
    }
    return out;
}

// Builds the tree depth first, with all children before the folder's items, the same order
// ReadFolder reads them in.
FolderNode FolderFromHeader(const TComponentFolder& folder) {
    FolderNode node;
    node.name = folder.name;
    for (const TComponentFolder& child : folder.children) node.children.push_back(FolderFromHeader(child));
    for (const FolderItem& item : folder.items) node.items.push_back(ItemFromHeader(item));
    return node;
}

}  // namespace

// Covers the texts, the settings fields and the three font records, all of which are filled once
// ReadHeaderFront and ReadSettingsFields have run.
void ConvertFrontTexts(PackageHeader& header, const TextConversion& convert) {
    for (std::string& text : header.texts) text = convert(text);
    for (std::string& field : header.settings) field = convert(field);
    ConvertFont(header.font, convert);
    ConvertFont(header.background.topFont, convert);
    ConvertFont(header.background.bottomFont, convert);
}

// Converts what ReadHeaderRest fills, including every file-table name (inline entries too), the
// file types' extensions and verbs, and the eight text fields of each prerequisite in the order
// the reader fills them.
void ConvertRestTexts(PackageHeader& header, const TextConversion& convert) {
    for (TComponentData& component : header.components) {
        component.name = convert(component.name);
        component.description = convert(component.description);
        ConvertFolder(component.root, convert);
    }
    for (FileEntry& file : header.files) file.name = convert(file.name);
    header.portable.defaultFolder = convert(header.portable.defaultFolder);
    for (TFileType& type : header.fileTypes) {
        type.description = convert(type.description);
        type.extension = convert(type.extension);
        for (TFileTypeAction& verb : type.verbs) {
            verb.verb = convert(verb.verb);
            verb.commandTail = convert(verb.commandTail);
        }
    }
    header.net.redistributable = convert(header.net.redistributable);
    header.net.downloadAddress = convert(header.net.downloadAddress);
    for (T3rdParty& record : header.prerequisites) {
        for (std::string* text :
             {&record.displayName, &record.downloadAddress, &record.installerFile, &record.parameters,
              &record.registryKey, &record.valueCheck, &record.expectedData, &record.presenceFile}) {
            *text = convert(*text);
        }
    }
    header.finish.parameters = convert(header.finish.parameters);
    header.uninstall.parameters = convert(header.uninstall.parameters);
    for (std::string& text : header.update.refusedTexts) text = convert(text);
}

std::vector<Component> ComponentsFromHeader(const std::vector<TComponentData>& components) {
    std::vector<Component> out;
    out.reserve(components.size());
    for (const TComponentData& data : components) {
        Component component;
        component.name = data.name;
        component.userMayChange = data.userMayChange;
        component.selected = data.selected;
        component.previouslyInstalled = data.previouslyInstalled;
        component.requiredIndexes = data.required;
        component.root = FolderFromHeader(data.root);
        // In the model the root folder carries no name; the component's own name stands for it.
        component.root.name.clear();
        out.push_back(std::move(component));
    }
    return out;
}

std::vector<PackagedFile> PackagedFilesFromHeader(const std::vector<FileEntry>& files) {
    std::vector<PackagedFile> out;
    out.reserve(files.size());
    for (const FileEntry& entry : files) {
        PackagedFile file;
        file.name = entry.name;
        // Inline files have no stream of their own in the package, so -1 marks them, matching the
        // inlined check in ExtractPackagedFile.
        file.dataOffset = entry.inlined ? -1 : entry.offset;
        // The DOS date and time word is kept bit for bit, reinterpreted as signed.
        file.date = static_cast<int32_t>(entry.dosDateTime);
        file.versionLow = entry.versionLow;
        file.versionHigh = entry.versionHigh;
        file.size = entry.size;
        file.crc = entry.crc;
        out.push_back(std::move(file));
    }
    return out;
}

}  // namespace ardeno::installer
