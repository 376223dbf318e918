/*
 * Builds one in-memory PackageContents for the package tests: header texts, settings, font and
 * background, two components with every item kind, file types, portable and registry data,
 * prerequisites and file bytes. Pattern produces file bytes from a seed, either pseudo-random or a
 * repeated phrase, so every call rebuilds identical contents. File indexes run through the inline
 * files first and then the listed files. Component items, shortcuts, URLs and file types refer to
 * those indexes.
 */
#pragma once
// A small, complete package description shared by the package tests.
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/PackageWriter.h"

namespace ardeno::installer::package_test {

// The same size, seed and mode always give the same bytes.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed, bool random) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step advances seed for every byte, even when random is false.
        seed = seed * 1664525u + 1013904223u;
        // Random bytes take the state's top eight bits; otherwise bytes cycle through the
        // 18-character phrase, so byte 18 starts it again.
        bytes[i] = random ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>("Ardeno time-lapse "[i % 18]);
    }
    return bytes;
}

// Two components (the second requires the first), a readme and a licence
// inline, four listed files plus the two uninstallers, a background, every
// item kind, file types, a prerequisite stored raw.
inline TComponentFolder Folder(const std::string& name) {
    TComponentFolder folder;
    folder.name = name;
    return folder;
}

inline PackageContents SampleContents() {
    PackageContents contents;
    PackageHeader& h = contents.header;
    // The empty middle text and the several empty settings keep empty strings in the package.
    h.texts = {"Welcome", "", "Install %s"};
    h.settings = {"Ardeno Ltd", "https://ardeno.example",
                  "Ardeno",     "",
                  "1.2",        "45000",
                  "Free text",  "",
                  "readme.txt", "licence.txt",
                  "",           "%PROGRAMFILES%\\Ardeno",
                  "",           "Ardeno",
                  "back.bmp",   "Top",
                  "Bottom"};
    // Two reserved bytes set to distinct non-zero values; all others keep their defaults.
    h.reserved[0] = 7;
    h.reserved[67] = 9;
    h.advanced = true;
    h.font = {"Tahoma", 0x00112233, 8, 1, 0};
    h.hasBackground = true;
    h.background.gradientFrom = 0x00FF0000;
    h.background.gradientTo = 0x000000FF;
    h.background.topShadow = true;
    h.background.topFont = {"Arial", 0x00FFFFFF, 24, 3, 1};
    h.background.bottomFont = {"Arial", 0x00808080, 12, 0, 0};
    // Inline files are indexes 0 to 2: four bytes of text, 3000 bytes of the repeating phrase and
    // 600 random bytes.
    contents.inlineFiles = {{"", {'r', 'e', 'a', 'd'}, 0x5A3C1234},
                            {"", Pattern(3000, 1, false), 0x5A3C1235},
                            {"", Pattern(600, 2, true), 0x5A3C1236}};
    // Only the first entry sets the two trailing numeric fields; empty.txt has no bytes, and
    // dotnetfx.exe has empty data and 0 in its third field, while the same name appears in h.net.
    contents.files = {{"Ardeno.exe", Pattern(70000, 3, true), 0x5A3C2000, 0x00020001, 0x00010000},
                      {"Ostel.exe", Pattern(20000, 4, false), 0x5A3C2001},
                      {"empty.txt", {}, 0x5A3C2002},
                      {"dotnetfx.exe", {}, 0},
                      {"UnVantle.exe", Pattern(5000, 5, true), 0x5A3C2003},
                      {"UnVantleV.exe", Pattern(5000, 6, true), 0x5A3C2004}};
    // File indexes: 0-2 inline, 3 Ardeno.exe, 4 Ostel.exe, 5 empty.txt, ...

    TComponentData player;
    player.selected = true;
    player.name = "Player";
    player.description = "The player";
    TComponentFolder app;
    app.name = "%APPFOLDER%";
    // Items point at file 3 (Ardeno.exe) and file 5 (empty.txt).
    app.items = {TCopyData{0x80, 3}, TCopyData{0x8C, 5}};
    TComponentFolder docs;
    docs.name = "Docs";
    docs.items = {TCopyData{0x82, 1}};
    app.children.push_back(docs);
    TComponentFolder menu;
    menu.name = "%APPMENU%\\Ardeno";
    // The shortcut targets file 3 with no icon file; the URL item follows it.
    menu.items = {TShortcutData{0x41, 3, "", "Plays recordings", "/play", 1, kNoFile},
                  TURLData{0x20, "https://ardeno.example", "Ardeno site", 2, 3}};
    player.root.children = {app, menu};

    TComponentData clock;
    clock.userMayChange = true;
    clock.name = "Clock tool";
    // Requires component 0, the Player.
    clock.required = {0};
    clock.description = "Sets the camera's clock";
    TComponentFolder clockFolder;
    clockFolder.name = "%APPFOLDER%\\Tools";
    // File 4, Ostel.exe.
    clockFolder.items = {TCopyData{0x81, 4}};
    clock.root.children = {clockFolder};
    h.components = {player, clock};

    h.portable = {1, 2, true, "Ardeno"};
    // Raw script bytes with HKEY_CURRENT_USER as the root name, stored as given.
    h.registryScript = {0,   'H', 'K', 'E', 'Y', '_', 'C', 'U', 'R', 'R', 'E',
                        'N', 'T', '_', 'U', 'S', 'E', 'R', 1,   'S', 0,   0xFF};
    // The first type has two verbs, one without a file; the second has no file and no verbs.
    h.fileTypes = {{true, "Ardeno recording", ".avi", 3, 0, {{"open", 3, "\"%1\""}, {"print", kNoFile, "/p"}}},
                   {false, "Stream", ".m4v", kNoFile, 2, {}}};
    h.net = {0x04, "dotnetfx.exe", "https://dotnet.example", 0, 0};
    // 9000 random bytes for the redistributable named in h.net.
    contents.netRedistributable = Pattern(9000, 7, true);
    T3rdParty runtime;
    runtime.displayName = "Runtime";
    runtime.installerFile = "rt.exe";
    runtime.registryKey = "HKEY_LOCAL_MACHINE\\Software\\Rt";
    T3rdParty other;
    other.displayName = "Other";
    other.downloadAddress = "https://other.example";
    // Only the first prerequisite names an installer file, and one installer blob is supplied.
    h.prerequisites = {runtime, other};
    contents.prerequisiteInstallers = {Pattern(3333, 8, true)};
    h.finish = {6, 3, "/first"};
    h.uninstall = {4, "/remove", true};
    h.update.flags = 3;
    h.update.minimumDay = 44000;
    h.update.refusedTexts = {"a", "b", "c"};
    return contents;
}

}  // namespace ardeno::installer::package_test
