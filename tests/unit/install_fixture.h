#pragma once
// Shared setting for the Install and Remove tests: the layout's names and a computer whose
// system directory holds the libraries that Install copies.
#include <string>
#include <vector>

#include "platform/token.h"
#include "tests/unit/fake_test.h"

namespace vsb::testing {

inline constexpr const char16_t* kProductKey = u"SOFTWARE\\VantrelSandbox";
inline constexpr const char16_t* kConfigKey = u"SOFTWARE\\VantrelSandbox\\Config";
inline constexpr const char16_t* kRegistryKey = u"SOFTWARE\\VantrelSandbox\\Registry";
inline constexpr const char16_t* kBoxKey = u"SOFTWARE\\VantrelSandbox\\SandBox\\DefaultBox";
inline constexpr const char16_t* kControllerDir = u"C:\\Program Files\\Vantrel";
inline constexpr const char16_t* kCloneDir = u"C:\\Program Files\\Vantrel\\CloneAPI";
inline constexpr const char16_t* kBoxDir = u"C:\\SandBox\\DefaultBox";
inline constexpr const char16_t* kHiveFile = u"C:\\SandBox\\DefaultBox\\RegHive.hiv";

inline constexpr const char* kSuccess = "\r\nInstallation complete successfully!\r\n\r\n";
inline constexpr const char* kPause = "Press any key to continue . . . ";

class InstallFixture : public FakeTest {
  protected:
    void SetUp() override {
        FakeTest::SetUp();
        // fltlib.dll is left out: a library the system lacks must not spoil the install.
        for (const char16_t* name : {u"kernel32.dll", u"shell32.dll", u"advapi32.dll"})
            fake::AddFile(WString(u"C:\\Windows\\system32\\") + name,
                          "image of " + NarrowAscii(name));
        fake::AddFile(u"C:\\Program Files\\Vantrel\\Controller.exe", "controller");
        fake::AddFile(u"C:\\Program Files\\Vantrel\\Launcher.exe", "launcher");
    }

    // What SelfCheck enables before the steps run, for tests that call the steps directly.
    static void EnableHivePrivileges() {
        ASSERT_TRUE(os::EnablePrivilege(u"SeBackupPrivilege"));
        ASSERT_TRUE(os::EnablePrivilege(u"SeRestorePrivilege"));
    }

    // The operation log from the first entry starting with `first` on.
    static std::vector<std::string> LogFrom(const std::string& first) {
        const auto& log = fake::OperationLog();
        auto it = log.begin();
        while (it != log.end() && it->rfind(first, 0) != 0) ++it;
        return {it, log.end()};
    }
};

}  // namespace vsb::testing
