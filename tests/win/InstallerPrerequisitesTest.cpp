// Prerequisites under Wine: the installer found beside the package or copied
// out of a package of ours (split into volumes), started as a process that
// the test lets end, and the presence test against the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/Prerequisites.h"
#include "installer/actions/RegistryTarget.h"
#include "installer/actions/TempFolder.h"
#include "installer/core/HeaderReader.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageWriter.h"
#include "installer/core/Prerequisites.h"
#include "tests/unit/InstallerPackageContents.h"
#include "tests/win/TestProgramFolder.h"

namespace ardeno::installer {
namespace {

// Reads the whole file as raw bytes through its wide-character path. A file that cannot be opened
// yields an empty vector rather than an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream file(Wide(path).c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before any later call reads it.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(Wide(path).c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Counts only plain files, because "." and ".." and subfolders carry the directory attribute. The
// folder must end in a backslash, since "*" is appended directly. A folder that cannot be searched
// counts as 0.
size_t FilesIn(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

// Builds a package split into volumes that stores one prerequisite installer. Each volume is
// written beside setup.exe, the reader is opened on the first, and the header is read so that each
// test starts from the stored record.
class PrerequisiteInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(packageFolder_.Create());
        ASSERT_TRUE(temp_.Create());
        PackageContents contents = package_test::SampleContents();
        // Stored across several volumes.
        installer_ = package_test::Pattern(50000, 11, true);
        contents.prerequisiteInstallers = {installer_};
        // At 16384 bytes per volume, the 50000-byte installer alone needs more than three volumes,
        // so at least four are required below.
        contents.volumeSize = 16384;
        packagePath_ = packageFolder_.Path() + "setup.exe";
        const auto volumes = WritePackage(contents);
        ASSERT_GT(volumes.size(), 3u);
        // Volumes are numbered from 1, and VolumePath derives each name from the package path, so
        // vector index v - 1 holds volume v.
        for (uint32_t v = 1; v <= volumes.size(); ++v) WriteAll(VolumePath(packagePath_, v), volumes[v - 1]);
        // The reader is opened only after every volume is on disk.
        reader_.Open(packagePath_);
        header_ = ReadHeader(reader_);
        ASSERT_FALSE(header_.prerequisites.empty());
    }

    TempFolder packageFolder_;
    TempFolder temp_;
    std::vector<uint8_t> installer_;
    std::string packagePath_;
    // files_ is declared before reader_, so it is constructed first and already exists when
    // reader_ is built from it.
    DiskPackageFiles files_;
    PackageReader reader_{files_};
    PackageHeader header_;
};

TEST_F(PrerequisiteInstallerTest, TheStoredInstallerIsCopiedOutUnlessOneLiesBesideThePackage) {
    const T3rdParty& runtime = header_.prerequisites[0];
    // An offset of at least 1 means other package data precedes the installer.
    ASSERT_GE(runtime.offset, 1);
    ASSERT_EQ(runtime.size, 50000);
    // Where it starts and where it ends are in different volumes.
    ASSERT_NE(runtime.offset / 16384, (runtime.offset + runtime.size) / 16384);

    // Nothing named rt.exe lies beside the package yet, so the stored bytes are copied into the
    // temp folder under the record's file name and must match the original byte for byte.
    PrerequisiteInstaller found =
        FindPrerequisiteInstaller(runtime.installerFile, runtime.offset, runtime.size, packagePath_, reader_, temp_);
    EXPECT_TRUE(found.copiedToTemp);
    EXPECT_EQ(found.path, temp_.Path() + "rt.exe");
    EXPECT_EQ(ReadAll(found.path), installer_);

    // Even a two-byte file beside the package takes precedence over the stored copy. Its path is
    // returned and copiedToTemp stays false.
    const std::string beside = packageFolder_.Path() + "rt.exe";
    WriteAll(beside, {'M', 'Z'});
    found =
        FindPrerequisiteInstaller(runtime.installerFile, runtime.offset, runtime.size, packagePath_, reader_, temp_);
    EXPECT_FALSE(found.copiedToTemp);
    EXPECT_EQ(found.path, beside);

    // Not stored and not beside: none at hand.
    found = FindPrerequisiteInstaller("other.exe", 0, 0, packagePath_, reader_, temp_);
    // An empty path is how "no installer available" is reported.
    EXPECT_EQ(found.path, "");
    EXPECT_FALSE(found.copiedToTemp);
}

TEST_F(PrerequisiteInstallerTest, ANameLeadingOutOfItsFolderIsNeverLookedUpNorWritten) {
    const T3rdParty& runtime = header_.prerequisites[0];
    // A file the name would reach, beside the package's folder.
    WriteAll(packageFolder_.Path() + "rt.exe", {'M', 'Z'});
    // The package is placed one folder lower, so "..\\rt.exe" would reach the file written above
    // if parent references were followed.
    const std::string packageBelow = packageFolder_.Path() + "sub\\setup.exe";
    // The names are a parent reference, a subfolder, a drive-relative name, a device name and an
    // empty name. Each must give an empty path even though the stored bytes are valid.
    for (const std::string& name : {std::string("..\\rt.exe"), std::string("sub\\rt.exe"), std::string("C:rt.exe"),
                                    std::string("NUL"), std::string("")}) {
        const PrerequisiteInstaller found =
            FindPrerequisiteInstaller(name, runtime.offset, runtime.size, packageBelow, reader_, temp_);
        EXPECT_EQ(found.path, "") << name;
    }
    // None of the rejected names led to a copy in the temp folder.
    EXPECT_EQ(FilesIn(temp_.Path()), 0u);
}

TEST_F(PrerequisiteInstallerTest, AStoredInstallerCutShortIsADamagedPackageAndLeavesNothing) {
    const T3rdParty& runtime = header_.prerequisites[0];
    // A size far past the end of the package, and a negative size, both count as a damaged package
    // and throw.
    EXPECT_THROW(
        FindPrerequisiteInstaller("rt.exe", runtime.offset, runtime.size + 1000000, packagePath_, reader_, temp_),
        PackageError);
    EXPECT_THROW(FindPrerequisiteInstaller("rt.exe", runtime.offset, -5, packagePath_, reader_, temp_), PackageError);
    // A failed copy leaves no partial file behind in the temp folder.
    EXPECT_EQ(FilesIn(temp_.Path()), 0u);
}

TEST(PrerequisiteProcess, TheInstallerRunsWithItsParametersUntilItEnds) {
    TempFolder temp;
    ASSERT_TRUE(temp.Create());
    const std::string folder = temp.Path() + "Runtime Setup\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    const std::string program = folder + "TestPrereq.exe";
    ASSERT_TRUE(CopyFileW(Wide(TestProgramFolder() + "TestPrereq.exe").c_str(), Wide(program).c_str(), TRUE));
    const std::string output = temp.Path() + "command line.txt";
    // The process id makes the event name unique, so parallel test runs do not share it. The event
    // is manual-reset and starts unsignalled.
    const std::string eventName = "ArdenoPrereqTest" + std::to_string(GetCurrentProcessId());
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Wide(eventName).c_str());
    ASSERT_NE(event, nullptr);

    {
        // The process object is destroyed at the end of this block, before the event handle is
        // closed.
        PrerequisiteProcess process;
        // The parameters are the output file, the event name and 7. The assertions below expect
        // the program to record its command line, wait for the event and then exit with code 7.
        const std::string parameters = "\"" + output + "\" " + eventName + " 7";
        ASSERT_EQ(process.Start(program, parameters), "");
        EXPECT_TRUE(process.Running());
        // While the program blocks on the event, a 200 ms wait times out and no exit code is
        // available.
        EXPECT_FALSE(process.Wait(200));
        EXPECT_FALSE(process.ExitCode().has_value());

        // Signalling the event lets the program finish.
        SetEvent(event);
        EXPECT_TRUE(process.Wait(30000));
        EXPECT_FALSE(process.Running());
        EXPECT_EQ(process.ExitCode(), 7u);
        const std::vector<uint8_t> seen = ReadAll(output);
        // The recorded command line begins with the program path in quotes, because its folder
        // name contains a blank. The parameters follow unchanged.
        EXPECT_EQ(std::string(seen.begin(), seen.end()), "\"" + program + "\" " + parameters);
    }
    CloseHandle(event);

    // The system's command processor, ended by its own hand.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    PrerequisiteProcess started;
    ASSERT_EQ(started.Start(Narrow(system) + "\\cmd.exe", "/c exit 3"), "");
    // The handle moves with it.
    PrerequisiteProcess cmd = std::move(started);
    // A moved-from object has no process left to wait for, so even a zero wait reports it as
    // ended.
    EXPECT_TRUE(started.Wait(0));
    EXPECT_TRUE(cmd.Wait(30000));
    EXPECT_EQ(cmd.ExitCode(), 3u);

    PrerequisiteProcess missing;
    // A program that cannot be started returns non-empty error text, and the object then behaves
    // as if its process had already ended.
    EXPECT_NE(missing.Start(temp.Path() + "missing.exe", ""), "");
    EXPECT_FALSE(missing.Running());
    EXPECT_TRUE(missing.Wait(0));
    // Both processes have ended, so the folder and the copied program can be removed.
    EXPECT_TRUE(temp.Remove());
}

TEST(PrerequisiteProcess, AWindowsInstallerPackageGoesThroughMsiexecWithoutParameters) {
    // A path ending in .MSI, in any letter case, runs through msiexec /i with the path quoted and
    // the given parameters dropped. Any other path is quoted and followed by its parameters.
    EXPECT_EQ(PrerequisiteCommandLine(L"C:\\Setup\\Runtime.MSI", L"/quiet"), L"msiexec /i \"C:\\Setup\\Runtime.MSI\"");
    EXPECT_EQ(PrerequisiteCommandLine(L"C:\\Setup\\rt.exe", L"/q"), L"\"C:\\Setup\\rt.exe\" /q");
}

// Reports every file as absent, so only the registry decides whether the prerequisite is present.
class NoFiles final : public FileExistence {
public:
    bool Exists(const std::string&) override { return false; }
};

TEST(PrerequisitePresence, TheRealRegistryAnswersTheKeyAndValueTests) {
    const wchar_t* key = L"Software\\ArdenoTests\\Prerequisite";
    // Any leftovers from an earlier run are removed, so the key holds only the DWORD 5 set here.
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const DWORD five = 5;
    RegSetValueExW(handle, L"InstallSuccess", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), sizeof five);
    RegCloseKey(handle);

    Win32Registry registry;
    Placeholders placeholders;
    NoFiles files;
    T3rdParty record;
    // The root name is given in lower case to show that it is matched regardless of case.
    record.registryKey = "hkey_current_user\\Software\\ArdenoTests\\Prerequisite";
    record.valueCheck = "1";
    // The DWORD 5 stored above matches "5" and fails to match "6".
    record.expectedData = "5";
    EXPECT_TRUE(PrerequisitePresent(record, registry, placeholders, files));
    record.expectedData = "6";
    EXPECT_FALSE(PrerequisitePresent(record, registry, placeholders, files));
    record.expectedData.clear();
    // With no expected data and a key that does not exist, the prerequisite counts as absent.
    record.registryKey = "HKEY_CURRENT_USER\\Software\\ArdenoTests\\Missing";
    EXPECT_FALSE(PrerequisitePresent(record, registry, placeholders, files));
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

}  // namespace
}  // namespace ardeno::installer
