#pragma once
// Scratch places for the tests of the Win32 layer: a registry key and a directory that belong
// to the tests alone and are removed before and after each test. Set-up and inspection use
// the API directly, not the layer under test.
#include <gtest/gtest.h>

#include <optional>
#include <string>

// clang-format off
// The gateway before any other system header.
#include "platform/win32/windows_api.h"
#include <shlwapi.h>
// clang-format on

#include "platform/text.h"

namespace vsb::wine_test {

using os::win32::AsWide;
using os::win32::FromWide;

inline constexpr char16_t kScratchKey[] = u"SOFTWARE\\VantrelSandboxTest";
inline constexpr char16_t kScratchMount[] = u"VantrelSandboxTest_Hive";

inline void RemoveScratchKey() {
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VantrelSandboxTest");
}

// Recursive delete without the shell, so that the shell's delete can be tested on its own.
inline void RemoveTree(const WString& path) {
    const WString pattern = path + u"\\*";
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW(AsWide(pattern), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WString name = FromWide(found.cFileName);
            if (name == u"." || name == u"..") continue;
            const WString child = path + u"\\" + name;
            ::SetFileAttributesW(AsWide(child), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(child);
            } else {
                ::DeleteFileW(AsWide(child));
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(AsWide(path));
}

// A directory below the system's temporary directory, named after the process so that two
// runs never share it.
inline WString ScratchDirectory() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    WString dir = FromWide(temp, length);
    if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
    return dir + u"\\VantrelSandboxTest_" + Widen(std::to_string(::GetCurrentProcessId()));
}

inline bool WriteFileBytes(const WString& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(AsWide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

inline std::optional<std::string> ReadFileBytes(const WString& path) {
    const HANDLE file = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    ::CloseHandle(file);
    return bytes;
}

inline bool Exists(const WString& path) {
    return ::GetFileAttributesW(AsWide(path)) != INVALID_FILE_ATTRIBUTES;
}

// Fresh scratch directory and key around each test.
class ScratchTest : public testing::Test {
  protected:
    void SetUp() override {
        Clean();
        ASSERT_TRUE(::CreateDirectoryW(AsWide(dir_), nullptr));
    }
    void TearDown() override { Clean(); }

    [[nodiscard]] WString InDir(std::string_view name) const { return dir_ + u"\\" + Widen(name); }

    const WString dir_ = ScratchDirectory();

  private:
    void Clean() {
        // A hive left mounted by a failed test keeps its file in use: unmount it first.
        ::RegUnLoadKeyW(HKEY_USERS, AsWide(WString(kScratchMount)));
        RemoveScratchKey();
        RemoveTree(dir_);
    }
};

}  // namespace vsb::wine_test
