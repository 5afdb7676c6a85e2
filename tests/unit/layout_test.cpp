/*
 * Checks the path and name rules used by the installer: how key paths, mount names, box and hive
 * files and clone paths are composed, where their length limits lie, which box names and restore
 * roots are accepted, where the controller and its clone directory live, and how IsInstalled and
 * ReadRestoreRoot read the registry. The path tests are pure string checks; the registry ones run
 * on the fake and also require every handle to be closed.
 */
#include <gtest/gtest.h>

#include "install/layout.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using os::Root;

class LayoutTest : public testing::FakeTest {
protected:
    // Same relative path that ProductSubkeyPath(u"Config") composes.
    static constexpr const char16_t* kConfig = u"SOFTWARE\\VantrelSandbox\\Config";
};

TEST_F(LayoutTest, ComposedPaths) {
    EXPECT_EQ(ProductKeyPath(), u"SOFTWARE\\VantrelSandbox");
    EXPECT_EQ(ProductSubkeyPath(u"Config"), u"SOFTWARE\\VantrelSandbox\\Config");
    EXPECT_EQ(BoxKeyPath(u"DefaultBox"), u"SOFTWARE\\VantrelSandbox\\SandBox\\DefaultBox");
    EXPECT_EQ(MountName(u"DefaultBox"), u"SandBox_DefaultBox");
    EXPECT_EQ(SyncKeyPath(u"DefaultBox"), u"SandBox_DefaultBox\\SYNC");
    EXPECT_EQ(BoxDirectory(u"C:\\SandBox", u"DefaultBox"), u"C:\\SandBox\\DefaultBox");
    EXPECT_EQ(BoxHiveFile(u"C:\\SandBox", u"DefaultBox"), u"C:\\SandBox\\DefaultBox\\RegHive.hiv");
    EXPECT_EQ(UpdateHiveFile(u"C:\\SandBox", u"B"), u"C:\\SandBox\\B\\UpdateRegHive.hiv");
    EXPECT_EQ(CloneDirectory(u"C:\\Tools"), u"C:\\Tools\\CloneAPI");
    EXPECT_EQ(LauncherPath(u"C:\\Tools"), u"C:\\Tools\\Launcher.exe");
}

TEST_F(LayoutTest, RestoreRootTakesOnlyTheDriveOfTheSystemDirectory) {
    // Only the drive letter is taken; the Windows directory name plays no part.
    EXPECT_EQ(RestoreRootFromSystemDirectory(u"D:\\WINNT\\system32"), u"D:\\SandBox");
    EXPECT_EQ(RestoreRootFromSystemDirectory(u"C:\\Windows\\system32"), u"C:\\SandBox");
}

TEST_F(LayoutTest, ControllerDirectoryDropsTheLastComponent) {
    // The result is cut at the last backslash, keeps the backslash for a drive root, and is empty
    // when there is no separator.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\Program Files\\Vantrel\\Controller.exe", u"C:\\Program Files\\Vantrel"},
        {u"C:\\Controller.exe", u"C:\\"},
        {u"Controller.exe", u""},
    };
    for (const auto& [module, dir] : cases) EXPECT_EQ(DirectoryOfModule(module), dir);
    fake::SetModulePath(u"E:\\x\\Controller.exe");
    EXPECT_EQ(ControllerDirectory(), u"E:\\x");
    // The separator is added only when the directory does not already end in one.
    EXPECT_EQ(CloneDirectory(u"C:\\"), u"C:\\CloneAPI");  // no doubled separator
}

TEST_F(LayoutTest, PathsThatDoNotFitAreRefusedNotCut) {
    // 231 characters plus "\CloneAPI" give 240; adding "\clone_advapi32.dll" (1 + 18) gives 259,
    // which fits, while the 232-character directory reaches 260 and is refused.
    const WString dir231(231, u'd');
    const WString dir232(232, u'd');
    EXPECT_EQ(CloneDirectory(dir231)->size(), 240u);
    EXPECT_TRUE(JoinPath(kMaxPath, *CloneDirectory(dir231), {u"clone_advapi32.dll"}));
    EXPECT_FALSE(JoinPath(kMaxPath, *CloneDirectory(dir232), {u"clone_advapi32.dll"}));
    // 236 characters of root, 11 for "\0123456789" and 12 for "\RegHive.hiv" total 259; one more
    // box character makes 260 and yields no value rather than a shortened path.
    const WString root(259 - 12 - 11, u'r');  // root\box\RegHive.hiv is exactly 259
    EXPECT_EQ(BoxHiveFile(root, u"0123456789")->size(), 259u);
    EXPECT_FALSE(BoxHiveFile(root, u"0123456789a"));
    // Over-long names give an empty optional; 248 characters plus the 8-character "SandBox_"
    // prefix make a 256-character mount name.
    EXPECT_FALSE(BoxKeyPath(WString(255, u'b')));
    EXPECT_FALSE(MountName(WString(248, u'b')));
}

TEST_F(LayoutTest, PlainBoxNamesAndSafeRestoreRoots) {
    // Names of up to 16 characters are accepted, including non-ASCII ones; empty, dot names,
    // separators, colons, wildcards, quotes, control characters and a trailing dot or space are
    // refused.
    const std::pair<const char16_t*, bool> names[] = {
        {u"DefaultBox", true}, {u"0123456789abcdef", true}, {u"0123456789abcdefg", false},
        {u"", false},          {u".", false},               {u"..", false},
        {u"a\\b", false},      {u"a/b", false},             {u"c:", false},
        {u"a*", false},        {u"box.", false},            {u"box ", false},
        {u"a\"b", false},      {u"a\tb", false},            {u"Caf\u00e9", true},
    };
    // NarrowAscii only labels the failure message.
    for (const auto& [name, ok] : names) EXPECT_EQ(IsPlainBoxName(name), ok) << NarrowAscii(name);
    // A root needs a letter drive, a colon, a backslash and at least one component; "." or ".."
    // components, UNC shares, drive-relative and bare names are refused, and a trailing backslash
    // is allowed.
    const std::pair<const char16_t*, bool> roots[] = {
        {u"C:\\SandBox", true},   {u"D:\\a\\b", true}, {u"C:\\", false},  {u"C:", false},
        {u"", false},             {u"SandBox", false}, {u"\\SandBox", false},
        {u"C:SandBox", false},    {u"C:\\a\\..\\b", false}, {u"C:\\.", false},
        {u"\\\\server\\share", false}, {u"C:\\SandBox\\", true}, {u"1:\\x", false},
    };
    for (const auto& [root, ok] : roots) EXPECT_EQ(IsSafeRestoreRoot(root), ok) << NarrowAscii(root);
}

// Yields a clone directory only when the module path is fully qualified, by drive letter or by UNC
// share, and no value otherwise.
TEST_F(LayoutTest, CloneDirectoryOnlyBesideAControllerWithAFullPath) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\Program Files\\Vantrel\\Controller.exe", u"C:\\Program Files\\Vantrel\\CloneAPI"},
        {u"C:\\Controller.exe", u"C:\\CloneAPI"},
        {u"\\\\srv\\share\\Controller.exe", u"\\\\srv\\share\\CloneAPI"},
        {u"Controller.exe", nullptr},         // would be "\CloneAPI" on the current drive
        {u"tools\\Controller.exe", nullptr},  // relative to the current directory
        {u"\\tools\\Controller.exe", nullptr},
        {u"C:tools\\Controller.exe", nullptr},
        {u"", nullptr},
    };
    for (const auto& [module, clone] : cases) {
        fake::SetModulePath(module);
        const auto got = ControllerCloneDirectory();
        if (clone) {
            EXPECT_EQ(got, clone) << NarrowAscii(module);
        } else {
            EXPECT_FALSE(got) << NarrowAscii(module);
        }
    }
}

TEST_F(LayoutTest, InstalledOnlyWhenTheProductKeyOpensWithFullAccess) {
    // With no product key the result is 0.
    EXPECT_EQ(IsInstalled(), 0);
    fake::CreateKey(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox");
    EXPECT_EQ(IsInstalled(), 1);  // no subkey needed
    // The key exists but has no Config value, so the read root is empty.
    EXPECT_EQ(ReadRestoreRoot(), u"");
    // A key that exists but cannot be opened with full access counts as not installed.
    fake::DenyFullAccess(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox");
    EXPECT_EQ(IsInstalled(), 0);  // as for a user without administrative rights
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(LayoutTest, RestorePathOfTwentyTwoBytesReadsBack) {
    fake::SetStringValue(Root::LocalMachine, kConfig, u"RestorePath", u"C:\\SandBox", os::kRegExpandSz);
    EXPECT_EQ(fake::GetValue(Root::LocalMachine, kConfig, u"RestorePath")->bytes.size(), 22u);
    EXPECT_EQ(ReadRestoreRoot(), u"C:\\SandBox");
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(LayoutTest, BadRestorePathDataYieldsTheEmptyString) {
    // StringValueBytes includes a 2-byte terminating NUL; passing nul as false drops it to make
    // unterminated data.
    auto utf16 = [](WStringView text, bool nul) {
        auto bytes = StringValueBytes(text);
        if (!nul) bytes.resize(bytes.size() - 2);
        return bytes;
    };
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
        const char16_t* expected;
    } cases[] = {
        {"REG_SZ is accepted", os::kRegSz, utf16(u"D:\\SandBox", true), u"D:\\SandBox"},
        {"embedded NUL ends the string", os::kRegExpandSz, utf16(u"C:\\a\0junk", true), u"C:\\a"},
        {"259 characters fit", os::kRegSz, utf16(WString(259, u'x'), true), nullptr},
        {"no terminating NUL", os::kRegExpandSz, utf16(u"C:\\SandBox", false), u""},
        {"odd byte count without NUL", os::kRegSz, {0x43, 0x00, 0x3A}, u""},
        {"DWORD", os::kRegDword, {1, 0, 0, 0}, u""},
        {"binary", os::kRegBinary, utf16(u"C:\\SandBox", true), u""},
        {"larger than 520 bytes", os::kRegSz, utf16(WString(260, u'x'), true), u""},
        {"empty data", os::kRegSz, {}, u""},
    };
    for (auto& c : cases) {
        fake::SetValue(Root::LocalMachine, kConfig, u"RestorePath", c.type, c.bytes);
        // A null expected selects the 259-character string, whose 518 bytes plus the NUL make
        // exactly 520; the 260-character case at 522 bytes is rejected.
        const WString expected = c.expected ? WString(c.expected) : WString(259, u'x');
        EXPECT_EQ(ReadRestoreRoot(), expected) << c.what;
    }
    // A failing query yields the empty string, and the opened key is still closed.
    fake::FailOperations("QueryValue");
    EXPECT_EQ(ReadRestoreRoot(), u"");
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

}  // namespace
}  // namespace vsb
