// The setup starter: starter-probe.exe is the starter built around a probe
// that reports the command line it was started with, its own path, and ends
// with a code we choose; setup-starter.exe carries the real installer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/core/PackageError.h"
#include "installer/core/PackageWriter.h"

namespace {

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return temp;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    std::string standardError;
};

// Starts `program` with `arguments` (its command line is "<program>"
// followed by them), standard error into a file in `outputFolder`, and waits.
Outcome Start(const std::wstring& program, const std::wstring& arguments,
              const std::wstring& outputFolder = TempFolder()) {
    Outcome run;
    const std::wstring errorPath = outputFolder + L"starter-test-stderr.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileW(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(error, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error;
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
        CloseHandle(error);
        return run;
    }
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &run.exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(error);
    const std::vector<uint8_t> bytes = ReadAll(errorPath);
    run.standardError.assign(bytes.begin(), bytes.end());
    DeleteFileW(errorPath.c_str());
    return run;
}

// What the probe wrote: its command line and its own path.
std::vector<std::wstring> ProbeReport(const std::wstring& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    std::vector<std::wstring> lines;
    for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class StarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        report_ = TempFolder() + L"starter-probe-report.txt";
        DeleteFileW(report_.c_str());
        SetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_OUT", report_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_OUT", nullptr);
        SetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_EXIT", nullptr);
        DeleteFileW(report_.c_str());
    }
    std::wstring report_;
};

TEST_F(StarterTest, StartsTheCarriedProgramWithThePackageAndItsArgumentsAndReturnsItsCode) {
    // A real package: the writer puts the data offset into bytes 144-147 of
    // the starter, which must still run.
    ardeno::installer::PackageContents contents;
    contents.header.texts = {"Setup of %s"};
    contents.files = {{"UnVantle.exe", {1, 2, 3}, 0x5A3C0000}, {"UnVantleV.exe", {4, 5, 6}, 0x5A3C0000}};
    contents.starter = ReadAll(BinFolder() + L"starter-probe.exe");
    ASSERT_GT(contents.starter.size(), 148u);
    // The NT headers start past the data offset's bytes (the build moved them).
    uint32_t ntHeaders = 0;
    std::memcpy(&ntHeaders, contents.starter.data() + 0x3C, 4);
    EXPECT_GE(ntHeaders, 148u);
    std::vector<uint8_t> package;
    try {
        package = ardeno::installer::WritePackage(contents).at(0);
    } catch (const ardeno::installer::PackageError& e) {
        FAIL() << e.what();
    }
    ASSERT_NE(0, std::memcmp(package.data() + 144, contents.starter.data() + 144, 4));
    const std::wstring setup = TempFolder() + L"starter test setup.exe";
    ASSERT_TRUE(WriteAll(setup, package));

    SetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_EXIT", L"3010");
    const std::wstring arguments = L"/SILENT  \"C:\\a folder\\x\"  tail\\\"quoted";
    const Outcome run = Start(setup, arguments);
    EXPECT_EQ(run.exitCode, 3010u);

    const std::vector<std::wstring> report = ProbeReport(report_);
    ASSERT_EQ(report.size(), 2u);
    const std::wstring& installer = report[1];
    // A new folder inside the temporary folder, with a name no one predicts.
    const std::wstring temp = TempFolder();
    ASSERT_EQ(installer.compare(0, temp.size(), temp), 0) << installer;
    const std::wstring folder = installer.substr(0, installer.rfind(L'\\'));
    EXPECT_GT(folder.size(), temp.size() + 16) << folder;
    EXPECT_EQ(installer.substr(folder.size()), L"\\installer.exe");
    EXPECT_EQ(report[0], L"\"" + installer + L"\" \"" + setup + L"\" " + arguments);
    // The folder went with the starter.
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;

    // Every run gets a folder of its own; no arguments add nothing after the package.
    SetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_EXIT", L"4");
    EXPECT_EQ(Start(setup, L"").exitCode, 4u);
    const std::vector<std::wstring> second = ProbeReport(report_);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[1], installer);
    EXPECT_EQ(second[0], L"\"" + second[1] + L"\" \"" + setup + L"\"");
    DeleteFileW(setup.c_str());
}

TEST_F(StarterTest, ReportsWhatStopsItOnStandardErrorWhenSilent) {
    // No temporary folder to be had: exit 1 with a message, and (silent) no
    // message box that would wait for a user.
    wchar_t saved[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    const std::wstring temp = TempFolder();
    const std::wstring missing = temp + L"starter-test-no-such-folder\\below";
    SetEnvironmentVariableW(L"TMP", missing.c_str());
    const Outcome run = Start(BinFolder() + L"starter-probe.exe", L"/silent", temp);
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.standardError.find("temporary folder"), std::string::npos) << run.standardError;
    EXPECT_EQ(GetFileAttributesW(report_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(StarterTest, TheShippedStarterEndsAsItsInstallerDoes) {
    // The carried installer, started by hand with what the starter passes it
    // (its own path, then "/silent"), must end with the code the starter
    // ends with. A copy runs, in a folder of its own: an installer may
    // remove itself.
    const std::wstring setup = BinFolder() + L"setup-starter.exe";
    const std::wstring folder = TempFolder() + L"starter-test-installer\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = folder + L"installer.exe";
    ASSERT_TRUE(CopyFileW((BinFolder() + L"installer.exe").c_str(), installer.c_str(), FALSE));
    const Outcome direct = Start(installer, L"\"" + setup + L"\" /silent");
    const Outcome started = Start(setup, L"/silent");
    EXPECT_EQ(started.exitCode, direct.exitCode);
    EXPECT_NE(started.exitCode, 0xFFFFFFFFu);
    DeleteFileW(installer.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
