// Registration of installed libraries under Wine: our own self-registering
// test libraries, a type library made here with ICreateTypeLib2, and a
// damaged one.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "installer/actions/AnsiText.h"
#include "installer/actions/Registration.h"
#include "installer/actions/TempFolder.h"
#include "tests/win/TestProgramFolder.h"

namespace ardeno::installer {
namespace {

// The test libraries and the tests share this key. Calls and Loaded are read from it, and Result
// is written by SetResult.
constexpr wchar_t kMarkKey[] = L"Software\\ArdenoTests\\RegLib";

// Returns 0 when the key or the value is missing, so "never called" reads the same as a zero
// count.
DWORD MarkDword(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kMarkKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

std::wstring DefaultValue(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"<none>";
    return value;
}

class RegistrationTest : public ::testing::Test {
protected:
    // Marks from earlier runs are cleared, and both test libraries are copied into a folder whose
    // name contains a blank.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMarkKey);
        ASSERT_TRUE(temp_.Create());
        // In a folder whose name has a blank, as installed programs often are.
        folder_ = temp_.Path() + "Program Files\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder_).c_str(), nullptr));
        for (const char* name : {"TestRegLib.dll", "TestRegLibNone.dll"})
            ASSERT_TRUE(CopyFileW(Wide(TestProgramFolder() + name).c_str(), Wide(folder_ + name).c_str(), TRUE))
                << name;
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMarkKey);
        EXPECT_TRUE(temp_.Remove());
    }
    // Stores the value the test library is expected to return from its registration routine on the
    // next call.
    void SetResult(DWORD result) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMarkKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Result", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&result), sizeof result);
        RegCloseKey(key);
    }

    TempFolder temp_;
    std::string folder_;
};

TEST_F(RegistrationTest, ALibraryIsRegisteredOnlyWhenItsRoutineReturnsZeroAndIsUnloadedAfter) {
    const std::string library = folder_ + "TestRegLib.dll";

    // With no Result stored, the first call registers successfully. The library records one call
    // and the full path it was loaded from.
    LibraryRegistration result = RegisterLibrary(library);
    EXPECT_TRUE(result.registered);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(MarkDword(L"Calls"), 1u);
    EXPECT_EQ(Narrow(DefaultValue(HKEY_CURRENT_USER, kMarkKey, L"Loaded")), library);
    // After registering, the module is no longer loaded in this process.
    EXPECT_EQ(GetModuleHandleW(Wide(library).c_str()), nullptr);
    // Unloaded: the installed file can be replaced or removed.
    EXPECT_TRUE(DeleteFileW(Wide(library).c_str()));
    ASSERT_TRUE(CopyFileW(Wide(TestProgramFolder() + "TestRegLib.dll").c_str(), Wide(library).c_str(), TRUE));

    // S_FALSE is a success code, but not the zero result asked for.
    for (DWORD failure : {DWORD{1}, static_cast<DWORD>(E_FAIL)}) {
        // A result of 1 or E_FAIL leaves the library unregistered without producing a message.
        SetResult(failure);
        result = RegisterLibrary(library);
        EXPECT_FALSE(result.registered) << failure;
        EXPECT_EQ(result.error, "") << failure;
    }
    // Three calls: the successful one plus the two failures.
    EXPECT_EQ(MarkDword(L"Calls"), 3u);
}

TEST_F(RegistrationTest, ALibraryWithoutTheRoutineOrThatCannotLoadIsNeitherRegisteredNorReported) {
    // A library without the routine, and a file that does not exist, both give neither
    // registration nor a message, and no routine is ever called.
    for (const std::string& path : {folder_ + "TestRegLibNone.dll", folder_ + "Missing.dll"}) {
        const LibraryRegistration result = RegisterLibrary(path);
        EXPECT_FALSE(result.registered) << path;
        EXPECT_EQ(result.error, "") << path;
    }
    EXPECT_EQ(MarkDword(L"Calls"), 0u);
    EXPECT_EQ(GetModuleHandleW(Wide(folder_ + "TestRegLibNone.dll").c_str()), nullptr);
}

// A type library with one name and a fixed identity, written by the system's
// own type library writer.
bool MakeTypeLibrary(const std::wstring& path, const GUID& id) {
    ICreateTypeLib2* writer = nullptr;
    // The target system kind follows the pointer size, so the entries are written under the same
    // platform subkey the checks below read.
    if (FAILED(CreateTypeLib2(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, path.c_str(), &writer))) return false;
    // SetName takes a non-const string, which is why the name is a writable array.
    wchar_t name[] = L"ArdenoRegistrationTest";
    // The chain stops at the first failed call. The writer is released on either outcome.
    const bool made = SUCCEEDED(writer->SetGuid(id)) && SUCCEEDED(writer->SetName(name)) &&
                      SUCCEEDED(writer->SetVersion(1, 0)) && SUCCEEDED(writer->SetLcid(LOCALE_NEUTRAL)) &&
                      SUCCEEDED(writer->SaveAllChanges());
    writer->Release();
    return made;
}

TEST_F(RegistrationTest, ATypeLibraryIsRegisteredWithItsFolderAsHelpFolder) {
    // {6A0D4C1E-2F3B-4A5C-9D8E-7F6A5B4C3D2E}
    const GUID id = {0x6A0D4C1E, 0x2F3B, 0x4A5C, {0x9D, 0x8E, 0x7F, 0x6A, 0x5B, 0x4C, 0x3D, 0x2E}};
    const std::string library = folder_ + "Clips.tlb";
    ASSERT_TRUE(MakeTypeLibrary(Wide(library), id));

    const LibraryRegistration result = RegisterLibrary(library);
    EXPECT_TRUE(result.registered);
    EXPECT_EQ(result.error, "");
    // The key is built from the identity and the version 1.0 set in MakeTypeLibrary.
    const std::wstring key = L"TypeLib\\{6A0D4C1E-2F3B-4A5C-9D8E-7F6A5B4C3D2E}\\1.0";
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, key), L"ArdenoRegistrationTest");
    // Subkey 0 is the neutral locale. Under it, the platform subkey holds the full path of the
    // registered file.
    EXPECT_EQ(Narrow(DefaultValue(HKEY_CLASSES_ROOT, key + (sizeof(void*) == 8 ? L"\\0\\win64" : L"\\0\\win32"))),
              library);
    // The help folder is the library's folder without a trailing backslash.
    EXPECT_EQ(Narrow(DefaultValue(HKEY_CLASSES_ROOT, key + L"\\HELPDIR")), temp_.Path() + "Program Files");
    // Unregistering keeps the registration from outliving the test and must succeed with S_OK.
    EXPECT_EQ(UnRegisterTypeLib(id, 1, 0, LOCALE_NEUTRAL, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32), S_OK);
}

TEST_F(RegistrationTest, ADamagedTypeLibraryGivesTheMessageNamingIt) {
    const std::string library = folder_ + "Damaged.TLB";
    // A file with text content that is not a type library.
    std::ofstream(Wide(library).c_str(), std::ios::binary) << "this is not a type library";
    const std::string missing = folder_ + "Missing.tlb";
    for (const std::string& path : {library, missing}) {
        const LibraryRegistration result = RegisterLibrary(path);
        EXPECT_FALSE(result.registered) << path;
        // The message names the path, followed by ":" and two carriage returns. The size check
        // ensures that further detail follows the head, both for the damaged file and for the
        // missing one.
        const std::string head = "An error occurred while trying to register the type library " + path + ":\r\r";
        ASSERT_GT(result.error.size(), head.size()) << path;
        EXPECT_EQ(result.error.substr(0, head.size()), head);
    }
}

}  // namespace
}  // namespace ardeno::installer
