/*
 * Checks how ChooseIniPath picks the settings file. It passes only the current-directory candidate
 * to the existence callback, and falls back to the program's folder without asking. The file name
 * comes from the program's name with its extension changed to .ini.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_tool/OstelIni.h"

namespace ardeno {
namespace {

TEST(OstelIniLocation, CurrentDirectoryFirstThenTheProgramsDirectory) {
    std::vector<std::wstring> asked;
    auto none = [&](const std::wstring& path) {
        asked.push_back(path);
        return false;
    };
    EXPECT_EQ(L"C:\\Tools\\Ostel.ini", ChooseIniPath(L"C:\\Tools\\Ostel.exe", L"D:\\Work", none));
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(L"D:\\Work\\Ostel.ini", asked[0]);

    auto all = [](const std::wstring&) { return true; };
    // A trailing backslash on the current directory is not doubled when the file name is appended.
    EXPECT_EQ(L"D:\\Work\\Ostel.ini", ChooseIniPath(L"C:\\Tools\\Ostel.exe", L"D:\\Work\\", all));
    // A renamed program keeps its own settings file.
    EXPECT_EQ(L"C:\\My.Tools\\clock.ini", ChooseIniPath(L"C:\\My.Tools\\clock.exe", L"", none));
}

}  // namespace
}  // namespace ardeno
