/*
 * Checks the remove command against an install made by calling the install steps directly. Only a
 * bare Y or y removes, and a product key that will not open with full access counts as not
 * installed. Deletion runs in order: restore root, clone directory, product key. A restore path
 * that is not a directory below a drive root is kept with a red warning, and the clone directory
 * is looked for only beside the controller's module path. A mounted box hive keeps its file with a
 * warning, and a product key that stays makes the remove fail.
 */
#include <gtest/gtest.h>

#include "install/install.h"
#include "install/layout.h"
#include "install/remove.h"
#include "tests/unit/install_fixture.h"

namespace vsb {
namespace {

using os::Root;
using namespace testing;

constexpr const char* kQuestion =
    "\r\n[NOTIFY] Do you want to REMOVE SandBox from computer?(Y/N)\r\n";
constexpr const char* kNotInstalled =
    "\r\n[NOTIFY] SandBox not installed on this computer yet!\r\n\r\n";
constexpr const char* kRemoving = "\r\n\t\t[NOTIFY] Removing...Please wait for a moment...\r\n";
constexpr const char* kSucceed = "\r\nRemove succeed!\r\n\r\n";

class RemoveTest : public InstallFixture {
  protected:
    // A complete install, as Install leaves it, with a second box beside DefaultBox.
    void Install() {
        EnableHivePrivileges();
        InstallSandbox();
        CreateBox(u"Second");
        fake::ClearOperationLog();
        fake::ClearOutput();
    }

    // Red warnings printed, in order.
    static std::vector<std::string> Warnings() {
        // Keeps prints whose attribute is 12, in print order; failure messages are picked up as
        // well as warnings.
        std::vector<std::string> warnings;
        for (const auto& [text, attribute] : Prints()) {
            if (attribute == 12) warnings.push_back(text);
        }
        return warnings;
    }
};

// The remove returns 0 even when refused. With no input line fed, the command meets end of input.
// A refusal prints only the question, logs no operation and leaves the install in place.
TEST_F(RemoveTest, OnlyYesRemoves) {
    const std::pair<const char16_t*, bool> answers[] = {
        {u"Y", true},  {u"y", true}, {u"Yes", false},  {u" Y", false},
        {u"N", false}, {u"", false}, {nullptr, false},
    };
    for (const auto& [line, yes] : answers) {
        SetUp();
        Install();
        if (line) fake::FeedInput({line});
        const std::string what = line ? NarrowAscii(line) : "<end of input>";
        EXPECT_EQ(CmdRemove(), 0) << what;
        if (yes) {
            EXPECT_EQ(IsInstalled(), 0) << what;
            // A yes prints, in order, the question, the removing notice, the success message, the
            // pause and a final CR LF.
            EXPECT_EQ(Out(), std::string(kQuestion) + kRemoving + kSucceed + kPause + "\r\n")
                << what;
            EXPECT_EQ(AttributeOf(kSucceed), 10) << what;
            EXPECT_EQ(AttributeOf(kRemoving), 15) << what;
        } else {
            EXPECT_EQ(Out(), kQuestion) << what;
            EXPECT_TRUE(fake::OperationLog().empty()) << what;
            EXPECT_EQ(IsInstalled(), 1) << what;
        }
    }
}

// Only the opening of the product key is logged: remove stops before asking for anything else.
TEST_F(RemoveTest, RefusedWhenNotInstalled) {
    // A product key that does not open with full access counts as not installed.
    fake::DenyFullAccess(Root::LocalMachine, kProductKey);
    fake::FeedInput({u"y"});
    EXPECT_EQ(CmdRemove(), -1);
    EXPECT_EQ(Out(), std::string(kQuestion) + kNotInstalled + kPause + "\r\n");
    EXPECT_EQ(AttributeOf(kNotInstalled), 12);
    EXPECT_EQ(fake::OperationLog(),
              std::vector<std::string>{"OpenKey HKLM\\SOFTWARE\\VantrelSandbox"});
}

// Deletions are picked out of the log by prefix and must be exactly these three, in this order.
// Deleting the product tree leaves its parent SOFTWARE key.
TEST_F(RemoveTest, DeletesTheRestoreRootThenTheCloneDirectoryThenTheProductKey) {
    Install();
    fake::FeedInput({u"Y"});
    EXPECT_EQ(CmdRemove(), 0);
    std::vector<std::string> deletions;
    for (const auto& op : fake::OperationLog()) {
        if (op.rfind("ShellDelete", 0) == 0 || op.rfind("DeleteTree", 0) == 0)
            deletions.push_back(op);
    }
    EXPECT_EQ(deletions, (std::vector<std::string>{
                             "ShellDeleteDirectory C:\\SandBox",
                             "ShellDeleteDirectory C:\\Program Files\\Vantrel\\CloneAPI",
                             "DeleteTree HKLM\\SOFTWARE\\VantrelSandbox",
                         }));
    EXPECT_FALSE(fake::KeyExists(Root::LocalMachine, kProductKey));
    EXPECT_TRUE(fake::KeyExists(Root::LocalMachine, u"SOFTWARE"));
    // Only the controller and its launcher are left of the product.
    EXPECT_EQ(fake::AllPaths(), (std::vector<WString>{
                                    u"C:\\Program Files\\",
                                    u"C:\\Program Files\\Vantrel\\",
                                    u"C:\\Program Files\\Vantrel\\Controller.exe",
                                    u"C:\\Program Files\\Vantrel\\Launcher.exe",
                                    u"C:\\Windows\\",
                                    u"C:\\Windows\\system32\\",
                                    u"C:\\Windows\\system32\\advapi32.dll",
                                    u"C:\\Windows\\system32\\kernel32.dll",
                                    u"C:\\Windows\\system32\\shell32.dll",
                                }));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

// Each case rewrites or deletes RestorePath after install. The remove still returns 0 and prints
// success, deletes only under the clone directory, and prints exactly one red warning with the
// reason. A missing path and an empty one share one text. Drive roots, bare drives, relative,
// rooted and ".."-climbing paths are not below a drive root, and a file path is not a directory.
TEST_F(RemoveTest, RestoreRootOutsideTheLayoutIsNeverDeleted) {
    struct Case {
        const char* what;
        const char16_t* restore_path;  // nullptr: the value is missing
        const char* warning;
    } cases[] = {
        {"missing", nullptr, "The restore path is not set: no restore directory was deleted."},
        {"empty", u"", "The restore path is not set: no restore directory was deleted."},
        {"drive root", u"C:\\",
         "The restore path \"C:\\\" is not a directory below a drive root: it was not deleted."},
        {"drive", u"C:",
         "The restore path \"C:\" is not a directory below a drive root: it was not deleted."},
        {"relative", u"Windows",
         "The restore path \"Windows\" is not a directory below a drive root: it was not deleted."},
        {"rooted", u"\\Windows",
         "The restore path \"\\Windows\" is not a directory below a drive root: it was not "
         "deleted."},
        {"climbing", u"C:\\SandBox\\..\\Windows",
         "The restore path \"C:\\SandBox\\..\\Windows\" is not a directory below a drive root: it "
         "was "
         "not deleted."},
        {"a file", u"C:\\Windows\\system32\\kernel32.dll",
         "C:\\Windows\\system32\\kernel32.dll is not a directory: it was not deleted."},
    };
    for (const auto& c : cases) {
        SetUp();
        Install();
        if (c.restore_path) {
            // Written as an expandable string, the type SeedInstalled uses for RestorePath.
            fake::SetStringValue(Root::LocalMachine, kConfigKey, u"RestorePath", c.restore_path,
                                 os::kRegExpandSz);
        } else {
            ASSERT_TRUE(
                os::DeleteValue(os::OpenKey(Root::LocalMachine, kConfigKey), u"RestorePath"));
        }
        fake::FeedInput({u"Y"});
        EXPECT_EQ(CmdRemove(), 0) << c.what;
        // The restore root stays, the clone directory and the product key go.
        for (const auto& deleted : fake::DeletedPaths()) {
            EXPECT_TRUE(NarrowAscii(deleted).starts_with("C:\\Program Files\\Vantrel\\CloneAPI"))
                << c.what << ": " << NarrowAscii(deleted);
        }
        // The hive file shows the restore root was left alone, and kernel32.dll shows the file
        // case was not deleted.
        EXPECT_TRUE(fake::FileExists(kHiveFile)) << c.what;
        EXPECT_TRUE(fake::FileExists(u"C:\\Windows\\system32\\kernel32.dll")) << c.what;
        EXPECT_EQ(Warnings(),
                  std::vector<std::string>{"\r\n[NOTIFY] " + std::string(c.warning) + "\r\n"})
            << c.what;
        EXPECT_NE(Out().find(kSucceed), std::string::npos) << c.what;
    }
}

TEST_F(RemoveTest, CloneDirectoryGoesOnlyAsCloneApiBesideTheController) {
    struct Case {
        const char* what;
        const char16_t* module_path;
        std::vector<std::string> warnings;
    } cases[] = {
        {"controller path unreadable",
         u"Controller.exe",
         {"\r\n[NOTIFY] The controller's directory is unknown: CloneAPI was not deleted.\r\n"}},
        {"controller in a drive root", u"C:\\Controller.exe", {}},
    };
    for (const auto& c : cases) {
        SetUp();
        Install();
        fake::AddFile(u"C:\\CloneAPI\\keep.txt", "not ours unless the controller is in C:\\");
        fake::AddFile(u"\\CloneAPI\\keep.txt", "relative to the current drive");
        fake::SetModulePath(c.module_path);
        fake::FeedInput({u"Y"});
        EXPECT_EQ(CmdRemove(), 0) << c.what;
        EXPECT_EQ(Warnings(), c.warnings) << c.what;
        EXPECT_TRUE(fake::FileExists(u"\\CloneAPI\\keep.txt")) << c.what;
        // C:\CloneAPI survives exactly when the one warning was printed.
        EXPECT_EQ(fake::FileExists(u"C:\\CloneAPI\\keep.txt"), c.warnings.size() == 1) << c.what;
        EXPECT_TRUE(fake::DirectoryExists(kCloneDir)) << c.what;  // not the running controller's
    }
}

// A mounted hive keeps its file in use. The rest of the restore root, the clone directory and the
// product key still go, one warning names the restore root, and the remove still reports success.
TEST_F(RemoveTest, BoxThatIsOnKeepsItsHiveAndIsNamed) {
    Install();
    ASSERT_TRUE(os::LoadHive(u"SandBox_DefaultBox", kHiveFile));
    fake::FeedInput({u"Y"});
    EXPECT_EQ(CmdRemove(), 0);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{
                  "\r\n[NOTIFY] Could not delete C:\\SandBox completely: files in it are "
                  "in use (such as the hive file of a box that is ON).\r\n"});
    EXPECT_TRUE(fake::FileExists(kHiveFile));
    EXPECT_FALSE(fake::DirectoryExists(u"C:\\SandBox\\DefaultBox\\Drive"));
    EXPECT_FALSE(fake::DirectoryExists(u"C:\\SandBox\\Second"));
    EXPECT_FALSE(fake::DirectoryExists(kCloneDir));
    EXPECT_FALSE(fake::KeyExists(Root::LocalMachine, kProductKey));
    EXPECT_EQ(fake::MountedHives().size(), 1u);  // HKEY_USERS is not touched
    EXPECT_NE(Out().find(kSucceed), std::string::npos);
}

// With every DeleteTree failing, the remove returns -1 and prints the red failure message in place
// of success, and the install still counts as present.
TEST_F(RemoveTest, ProductKeyThatStaysIsAFailure) {
    Install();
    fake::FailOperations("DeleteTree");
    fake::FeedInput({u"Y"});
    EXPECT_EQ(CmdRemove(), -1);
    const std::string failed =
        "\r\nRemove failed! HKEY_LOCAL_MACHINE\\SOFTWARE\\VantrelSandbox could not be "
        "deleted.\r\n\r\n";
    EXPECT_EQ(Out(), std::string(kQuestion) + kRemoving + failed + kPause + "\r\n");
    EXPECT_EQ(AttributeOf(failed), 12);
    EXPECT_EQ(IsInstalled(), 1);
}

}  // namespace
}  // namespace vsb
