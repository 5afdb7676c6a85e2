#pragma once
// An installed layout on the fakes for the box tests: the product key with RestorePath
// C:\SandBox, boxes under SandBox, each with its directory and a fresh RegHive.hiv.
#include <initializer_list>

#include "install/layout.h"
#include "selfcheck/privileges.h"
#include "tests/unit/fake_test.h"

namespace vsb::testing {

inline const WString kSandBoxKey = u"SOFTWARE\\VantrelSandbox\\SandBox";
inline const WString kRoot = u"C:\\SandBox";
inline const WString kLauncher = u"C:\\Program Files\\Vantrel\\Launcher.exe";

inline WString HiveFile(WStringView box) {
    return *BoxHiveFile(kRoot, box);
}
inline WString UpdateFile(WStringView box) {
    return *UpdateHiveFile(kRoot, box);
}
inline WString Mount(WStringView box) {
    return *MountName(box);
}
inline WString Sync(WStringView box) {
    return *SyncKeyPath(box);
}

// The box hive file as Install writes it: the four empty template keys.
inline std::string TemplateHive() {
    return fake::HiveText({}, {u"ROOT", u"USER", u"MACHINE", u"CONFIG"});
}

class BoxTest : public FakeTest {
  protected:
    void SetUp() override {
        FakeTest::SetUp();
        fake::SetStringValue(os::Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config",
                             u"RestorePath", kRoot, os::kRegExpandSz);
        fake::CreateKey(os::Root::LocalMachine, kSandBoxKey);
    }

    static void AddBox(WStringView box) {
        fake::CreateKey(os::Root::LocalMachine, kSandBoxKey + u"\\" + WString(box));
        fake::AddFile(HiveFile(box), TemplateHive());
    }
    static void AddBoxes(std::initializer_list<WStringView> boxes) {
        for (auto box : boxes) AddBox(box);
    }
    // What CmdBegin and CmdStop do first; the tests of single steps start from here.
    static void EnablePrivileges() {
        (void)AdjustPrivileges();
        fake::ClearOutput();
    }
    // Mounts the box as Begin leaves it: hive loaded, SYNC and SYNC\PROC present.
    static void MountBox(WStringView box) {
        EnablePrivileges();
        ASSERT_TRUE(os::LoadHive(Mount(box), HiveFile(box)));
        fake::CreateKey(os::Root::Users, Sync(box) + u"\\PROC");
        fake::ClearOperationLog();
    }
};

// Log entries that start with one of `prefixes`, in order.
inline std::vector<std::string> LoggedOps(std::initializer_list<std::string> prefixes) {
    std::vector<std::string> ops;
    for (const auto& entry : fake::OperationLog()) {
        for (const auto& p : prefixes) {
            if (entry.compare(0, p.size(), p) == 0) ops.push_back(entry);
        }
    }
    return ops;
}

}  // namespace vsb::testing
