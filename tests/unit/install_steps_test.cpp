/*
 * Runs InstallSandbox and CreateBox against the fake OS layer and checks the exact sequence of
 * registry and file operations, the RestorePath value, the saved hive, the clone copies and the
 * layout check. The first test pins the whole operation order. The others check that leftover
 * files and a mounted hive survive, that a leftover hive file is kept or replaced according to
 * whether it loads, and that an unusable restore root or module path stops all file work while the
 * box keys are still created.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "install/install.h"
#include "install/layout.h"
#include "install/layout_check.h"
#include "tests/unit/install_fixture.h"

namespace vsb {
namespace {

using os::Root;
using namespace testing;

// Adds nothing to InstallFixture; the looped tests call SetUp themselves so each case starts from
// the fixture's initial state.
class InstallStepsTest : public InstallFixture {};

TEST_F(InstallStepsTest, StepsRunInTheirOrderAndBuildTheWholeLayout) {
    EnableHivePrivileges();
    // A stale clone copy already exists, so the log must show RemoveFile before the no-overwrite
    // copy for that library to be renewed.
    fake::AddFile(u"C:\\Program Files\\Vantrel\\CloneAPI\\clone_kernel32.dll", "old copy");
    // Clears the log so the expected list starts at the install's first operation rather than at
    // the fixture's or AddFile's work.
    fake::ClearOperationLog();
    EXPECT_EQ(InstallSandbox(), 0);

    const std::string P = "HKLM\\SOFTWARE\\VantrelSandbox";
    const std::string clone = "C:\\Program Files\\Vantrel\\CloneAPI\\clone_";
    const std::string sys = "C:\\Windows\\system32\\";
    // Install phase: product and Config keys, the restore root directory, the RestorePath value,
    // the registry template keys, then the clone directory.
    std::vector<std::string> expected = {
        "CreateKey " + P,
        "CreateKey " + P + "\\Config",
        "MakeDirectory C:\\SandBox",
        "OpenKey " + P + "\\Config",
        "SetValue " + P + "\\Config|RestorePath",
        "CreateKey " + P + "\\SandBox",
        "CreateKey " + P + "\\Registry",
        "CreateKey " + P + "\\Registry\\ROOT",
        "CreateKey " + P + "\\Registry\\USER",
        "CreateKey " + P + "\\Registry\\MACHINE",
        "CreateKey " + P + "\\Registry\\CONFIG",
        "MakeDirectory C:\\Program Files\\Vantrel\\CloneAPI",
    };
    // Each library is removed before the no-overwrite copy, which is why the copy can replace an
    // old one; fltlib.dll appears here even though no system image exists for it.
    for (const char* lib : {"kernel32.dll", "fltlib.dll", "shell32.dll", "advapi32.dll"}) {
        expected.push_back("RemoveFile " + clone + lib);
        expected.push_back("CopyFileNoOverwrite " + sys + lib + " -> " + clone + lib);
    }
    // Box phase: RestorePath is read back, the box and Drive directories are made, the Registry
    // template is saved as the box hive, and only then is the box key created.
    for (const std::string& op : {
             "OpenKey " + P + "\\Config",
             "QueryValue " + P + "\\Config|RestorePath",
             std::string("MakeDirectory C:\\SandBox\\DefaultBox"),
             std::string("MakeDirectory C:\\SandBox\\DefaultBox\\Drive"),
             "OpenKey " + P + "\\Registry",
             "SaveKey " + P + "\\Registry -> C:\\SandBox\\DefaultBox\\RegHive.hiv",
             "CreateKey " + P + "\\SandBox\\DefaultBox",
         })
        expected.push_back(op);
    // These nine subkeys are the count the later tests check with 9u.
    for (const char* sub :
         {"View", "Restore", "CleanUp", "Begin", "Stop", "File", "Limit", "Resource", "Software"})
        expected.push_back("CreateKey " + P + "\\SandBox\\DefaultBox\\" + sub);
    // Compared as a whole vector, so a reordered, missing or extra operation fails the test.
    EXPECT_EQ(fake::OperationLog(), expected);
    EXPECT_EQ(fake::OpenHandleCount(), 0);

    const auto restore_path = fake::GetValue(Root::LocalMachine, kConfigKey, u"RestorePath");
    ASSERT_TRUE(restore_path);
    EXPECT_EQ(restore_path->type, os::kRegExpandSz);
    // "C:\SandBox" is 10 UTF-16 characters, 20 bytes, plus a 2-byte terminating NUL, giving 22.
    EXPECT_EQ(restore_path->bytes.size(), 22u);
    EXPECT_EQ(ReadRestoreRoot(), u"C:\\SandBox");
    // The hive holds the template's root and its four empty keys, and no value.
    auto hive_keys = fake::HiveFileKeys(kHiveFile);
    ASSERT_TRUE(hive_keys);
    std::sort(hive_keys->begin(), hive_keys->end());
    // The empty name is the hive's root key; sorting makes the check independent of the order
    // HiveFileKeys reports them in.
    EXPECT_EQ(*hive_keys, (std::vector<WString>{u"", u"CONFIG", u"MACHINE", u"ROOT", u"USER"}));
    EXPECT_EQ(fake::FileContent(kHiveFile)->find("\nV "), std::string::npos);
    EXPECT_TRUE(fake::DirectoryExists(u"C:\\SandBox\\DefaultBox\\Drive"));
    // Copies renewed from the system; the library the system lacks has none.
    EXPECT_EQ(fake::FileContent(WString(kCloneDir) + u"\\clone_kernel32.dll"),
              "image of kernel32.dll");
    EXPECT_EQ(fake::FileContent(WString(kCloneDir) + u"\\clone_advapi32.dll"),
              "image of advapi32.dll");
    // The fake system has no fltlib.dll, so the copy fails and the earlier removal leaves nothing
    // behind.
    EXPECT_FALSE(fake::FileExists(WString(kCloneDir) + u"\\clone_fltlib.dll"));
    EXPECT_TRUE(MissingLayoutItems(kDefaultBox).empty());
    EXPECT_TRUE(fake::MountedHives().empty());  // the load check unmounted its hive again
}

// An existing hive holding a value, box data and another box's files must all survive an install
// untouched.
TEST_F(InstallStepsTest, LeftoverRestoreRootIsKept) {
    EnableHivePrivileges();
    // The kept hive differs from the template in both keys and values, so any rewrite would change
    // its content.
    const std::string kept_hive = fake::HiveText({{u"USER|Kept", {os::kRegSz, {0x41, 0, 0, 0}}}},
                                                 {u"ROOT", u"USER\\Software"});
    fake::AddFile(kHiveFile, kept_hive);
    fake::AddFile(u"C:\\SandBox\\DefaultBox\\Drive\\C\\data.txt", "box data");
    fake::AddFile(u"C:\\SandBox\\OtherBox\\RegHive.hiv", "other");
    const auto before = fake::AllPaths();
    EXPECT_EQ(InstallSandbox(), 0);
    EXPECT_EQ(fake::FileContent(kHiveFile), kept_hive);
    EXPECT_EQ(fake::FileContent(u"C:\\SandBox\\DefaultBox\\Drive\\C\\data.txt"), "box data");
    const auto after = fake::AllPaths();
    // std::includes needs sorted ranges, so this relies on AllPaths returning sorted paths; new
    // paths are allowed, lost ones are not.
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_TRUE(fake::DeletedPaths().empty());
    // The layout check accepts this hive even though it lacks the template's MACHINE and CONFIG
    // keys.
    EXPECT_TRUE(MissingLayoutItems(kDefaultBox).empty());
}

TEST_F(InstallStepsTest, LeftoverHiveFileIsJudgedByWhetherItLoads) {
    const std::string good = fake::HiveText({}, {u"ROOT", u"USER", u"MACHINE", u"CONFIG"});
    struct Case {
        const char* what;
        std::string content;
        bool mounted;  // the box is ON: its hive is held by the system
        bool kept;     // the file is left as it was
        bool stands;   // the layout check passes
    } cases[] = {
        {"empty file of a failed save is replaced", "", false, false, true},
        {"hive of a box that is ON is kept", good, true, true, true},
        {"file that is no hive is kept and reported", "not a hive", false, true, false},
    };
    // Each case rebuilds the fake world, puts the given content at the hive path and runs a full
    // install.
    for (const auto& c : cases) {
        SetUp();
        EnableHivePrivileges();
        fake::AddFile(kHiveFile, c.content);
        // Loading the hive first makes the system hold it, as it does for a box that is ON.
        if (c.mounted) ASSERT_TRUE(os::LoadHive(u"SandBox_DefaultBox", kHiveFile));
        // The result is not checked because the unloadable case leaves the layout incomplete.
        InstallSandbox();
        if (c.kept) {
            EXPECT_EQ(fake::FileContent(kHiveFile), c.content) << c.what;
        } else {
            // A replaced file is not compared to any fixed text; it only has to be readable as a
            // hive.
            EXPECT_TRUE(fake::HiveFileKeys(kHiveFile)) << c.what;
        }
        const auto missing = MissingLayoutItems(kDefaultBox);
        if (c.stands) {
            EXPECT_TRUE(missing.empty()) << c.what;
        } else {
            EXPECT_EQ(missing, std::vector<WString>{WString(kHiveFile) +
                                                    u" (not a hive file that can be loaded)"})
                << c.what;
        }
        // The install's own load check must unmount what it mounted, while a hive mounted
        // beforehand stays mounted.
        EXPECT_EQ(fake::MountedHives().size(), c.mounted ? 1u : 0u) << c.what;
        EXPECT_EQ(fake::OpenHandleCount(), 0) << c.what;
    }
}

// For each unusable RestorePath, CreateBox returns -1 without creating or saving any file, yet
// still creates all nine box keys.
TEST_F(InstallStepsTest, BoxWithoutAUsableRestoreRootGetsOnlyItsKeys) {
    struct Case {
        const char* what;
        const char16_t* restore_path;  // nullptr: the value is missing
    } cases[] = {
        {"missing", nullptr},          {"empty", u""},           {"drive root", u"C:\\"},
        {"relative", u"SandBox"},      {"rooted", u"\\SandBox"}, {"dot dot", u"C:\\a\\..\\b"},
        {"UNC", u"\\\\server\\share"},
    };
    for (const auto& c : cases) {
        SetUp();
        EnableHivePrivileges();
        // The Registry template key exists, so a failure can only come from the restore path.
        fake::CreateKey(Root::LocalMachine, kRegistryKey);
        if (c.restore_path) {
            fake::SetStringValue(Root::LocalMachine, kConfigKey, u"RestorePath", c.restore_path,
                                 os::kRegExpandSz);
        }
        const auto before = fake::AllPaths();
        fake::ClearOperationLog();
        EXPECT_EQ(CreateBox(kDefaultBox), -1) << c.what;
        EXPECT_EQ(fake::AllPaths(), before) << c.what;
        for (const auto& op : fake::OperationLog()) {
            // rfind(prefix, 0) returns 0 only when the operation starts with that prefix, so no
            // directory may be made and no key saved.
            EXPECT_TRUE(op.rfind("MakeDirectory", 0) != 0 && op.rfind("SaveKey", 0) != 0)
                << c.what << ": " << op;
        }
        EXPECT_EQ(fake::Subkeys(Root::LocalMachine, kBoxKey).size(), 9u) << c.what;
    }
}

TEST_F(InstallStepsTest, NothingIsMadeRelativeToTheCurrentDrive) {
    // Neither a system directory nor the controller's own path can be read.
    fake::SetSystemDirectory(u"");
    // A bare file name has no directory part, so nothing derived from it may be created on the
    // current drive.
    fake::SetModulePath(u"Controller.exe");
    EnableHivePrivileges();
    const auto before = fake::AllPaths();
    InstallSandbox();
    EXPECT_EQ(fake::AllPaths(), before);
    EXPECT_FALSE(fake::GetValue(Root::LocalMachine, kConfigKey, u"RestorePath"));
    // Registry keys do not depend on the unreadable paths and are still created.
    EXPECT_EQ(fake::Subkeys(Root::LocalMachine, kBoxKey).size(), 9u);
}

}  // namespace
}  // namespace vsb
