/*
 * Tests the launcher side: how BoxOfCommandLine parses the command line it receives, and how
 * RunLauncher behaves against a mounted DefaultBox. LauncherTest adds and mounts the box, writes
 * StartupPath into its SYNC key, and lets every process start succeed unless a case replaces the
 * hook. Report reads back StartupInfo, the value the controller waits for.
 */
#include <gtest/gtest.h>

#include "launcher/launch.h"
#include "tests/unit/box_fixture.h"

namespace vsb {
namespace {

using os::Root;
using testing::Sync;

TEST(LauncherCommandLineTest, OneSpaceThenAPlainBoxName) {
    // A line is accepted only as one space followed by a name of up to 16 units, with no backslash
    // and no trailing space, and not "..". A second leading space becomes part of the name.
    // "Sixteen Chars 16" passes at 16 units; SeventeenCharBox7 fails at 17.
    const std::pair<const char16_t*, std::optional<WString>> cases[] = {
        {u" DefaultBox", u"DefaultBox"},
        {u" Sixteen Chars 16", u"Sixteen Chars 16"},
        {u"DefaultBox", std::nullopt},
        {u"  DefaultBox", u" DefaultBox"},  // a name may start with a space
        {u"\tDefaultBox", std::nullopt},
        {u" DefaultBox ", std::nullopt},
        {u" ", std::nullopt},
        {u"", std::nullopt},
        {u" ..", std::nullopt},
        {u" a\\b", std::nullopt},
        {u" SeventeenCharBox7", std::nullopt},
        {u"Launcher.exe DefaultBox", std::nullopt},
    };
    for (const auto& [line, box] : cases) {
        EXPECT_EQ(launcher::BoxOfCommandLine(line), box) << NarrowAscii(line);
    }
}

class LauncherTest : public testing::BoxTest {
  protected:
    void SetUp() override {
        BoxTest::SetUp();
        AddBox(u"DefaultBox");
        MountBox(u"DefaultBox");
        // StartupPath is written after MountBox because it lives in the mounted hive's SYNC key.
        fake::SetStringValue(Root::Users, Sync(u"DefaultBox"), u"StartupPath", kProgram,
                             os::kRegExpandSz);
        fake::OnStartProcess([](const fake::StartedProcess&) { return true; });
    }
    static std::optional<fake::Value> Report() {
        return fake::GetValue(Root::Users, Sync(u"DefaultBox"), u"StartupInfo");
    }
    static constexpr const char16_t* kProgram = u"C:\\Apps\\tool.exe";
};

TEST_F(LauncherTest, StartsTheProgramItselfAndReportsOne) {
    EXPECT_EQ(launcher::RunLauncher(u" DefaultBox"), 0);
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].application, kProgram);
    // The program runs with its quoted path as the whole command line. Success is reported as
    // REG_DWORD 1, stored little-endian as bytes 1,0,0,0, with nothing printed.
    EXPECT_EQ(fake::StartedProcesses()[0].command_line, u"\"C:\\Apps\\tool.exe\"");
    ASSERT_TRUE(Report());
    EXPECT_EQ(Report()->type, os::kRegDword);
    EXPECT_EQ(Report()->bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(fake::Output().empty());
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(LauncherTest, EveryFailureReportsZeroWhereItCanAndSaysWhy) {
    const struct {
        const char* what;
        const char16_t* command_line;
        std::function<void()> arrange;
        // Whether DefaultBox's StartupInfo ends as REG_DWORD 0. With a blank or path-like name, or
        // with no mounted hive, nothing is written.
        bool reports_zero;
        const char* says;
    } cases[] = {
        {"no space before the name", u"DefaultBox", [] {}, true, "Bad command line"},
        {"tab before the name", u"\tDefaultBox", [] {}, true, "Bad command line"},
        {"no box name", u" ", [] {}, false, "Bad command line"},
        {"path as box name", u" ..\\DefaultBox", [] {}, false, "Bad command line"},
        {"no StartupPath", u" DefaultBox",
         [] {
             const auto sync = os::OpenKey(Root::Users, Sync(u"DefaultBox"));
             os::DeleteValue(sync, u"StartupPath");
         },
         true, "No StartupPath"},
        {"StartupPath not a string", u" DefaultBox",
         [] { fake::SetDwordValue(Root::Users, Sync(u"DefaultBox"), u"StartupPath", 7); }, true,
         "No StartupPath"},
        {"program cannot start", u" DefaultBox",
         [] { fake::OnStartProcess([](auto&) { return false; }); }, true,
         "Could not start C:\\Apps\\tool.exe."},
        {"hive not mounted", u" DefaultBox",
         [] { ASSERT_TRUE(os::UnloadHive(u"SandBox_DefaultBox")); }, false,
         "HKEY_USERS\\SandBox_DefaultBox is not mounted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        // Every failure returns 1 and prints its reason on a line marked [Launcher] with attribute
        // 12, leaving no handle open.
        EXPECT_EQ(launcher::RunLauncher(c.command_line), 1);
        if (c.reports_zero) {
            ASSERT_TRUE(Report());
            EXPECT_EQ(Report()->type, os::kRegDword);
            EXPECT_EQ(Report()->bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
        } else {
            EXPECT_FALSE(Report());
        }
        EXPECT_NE(testing::Out().find(c.says), std::string::npos) << testing::Out();
        EXPECT_EQ(testing::AttributeOf("[Launcher]"), 12);
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

}  // namespace
}  // namespace vsb
