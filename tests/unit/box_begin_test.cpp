/*
 * Drives box begin on the fake platform, either through CmdBegin with fed console input and queued
 * dialog answers, or through BeginBox directly after EnablePrivileges. BeginTest adds DefaultBox
 * and Other to BoxTest's installed layout. LauncherReports installs a process-start hook that
 * writes a StartupInfo number into the started box's SYNC key, which is what begin waits for. The
 * checks cover the mounted hive, the keys and values left in SYNC, started command lines, the
 * operation log order, console text and attributes, the fake clock and open handles.
 */
#include <gtest/gtest.h>

#include "boxes/begin.h"
#include "boxes/box_list.h"
#include "launcher/launch.h"
#include "tests/unit/box_fixture.h"

namespace vsb {
namespace {

using os::Root;
using testing::BoxTest;
using testing::Count;
using testing::Out;
using testing::Sync;

// Exact console lines, counted in the output to show that each begin prints one outcome and never
// both.
constexpr const char* kSuccess = "\r\n[NOTIFY] SandBox begin sucessfully!\r\n";
constexpr const char* kFailure = "\r\n[NOTIFY] Begin SandBox failed!\r\n";
constexpr const char16_t* kProgram = u"C:\\Apps\\tool.exe";

class BeginTest : public BoxTest {
  protected:
    void SetUp() override {
        BoxTest::SetUp();
        AddBoxes({u"DefaultBox", u"Other"});
    }
    // A launcher that reports `number` as soon as it starts.
    static void LauncherReports(std::uint32_t number) {
        // The launcher command line is a space followed by the box name, so dropping its first
        // unit gives the box whose SYNC key receives the report. Returning true lets the start
        // succeed.
        fake::OnStartProcess([number](const fake::StartedProcess& started) {
            const WString box = started.command_line.substr(1);
            fake::SetDwordValue(Root::Users, Sync(box), u"StartupInfo", number);
            return true;
        });
    }
    // Begin deletes both values after the launcher reports, whether it succeeded or not.
    static bool StartupValuesGone(WStringView box) {
        return !fake::GetValue(Root::Users, Sync(box), u"StartupPath") &&
               !fake::GetValue(Root::Users, Sync(box), u"StartupInfo");
    }
};

TEST_F(BeginTest, BeginByIndexMountsStartsTheLauncherAndLeavesTheBoxOn) {
    LauncherReports(1);
    fake::QueueDialogAnswers({kProgram});
    // Answer 1 picks the first listed box, DefaultBox.
    fake::FeedInput({u"1"});
    EXPECT_EQ(CmdBegin(), 0);

    EXPECT_EQ(
        fake::MountedHives(),
        (std::map<WString, WString>{{u"SandBox_DefaultBox", testing::HiveFile(u"DefaultBox")}}));
    EXPECT_TRUE(fake::KeyExists(Root::Users, Sync(u"DefaultBox") + u"\\PROC"));
    EXPECT_TRUE(fake::KeyExists(Root::Users, u"SandBox_DefaultBox\\USER"));
    // As the log below shows, the values are cleared again after the launcher starts, so none
    // remain.
    EXPECT_TRUE(StartupValuesGone(u"DefaultBox"));
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].command_line, u" DefaultBox");
    EXPECT_EQ(fake::OpenHandleCount(), 0);

    const std::string out = Out();
    EXPECT_EQ(Count(out, kSuccess), 1u);
    EXPECT_EQ(Count(out, kFailure), 0u);
    EXPECT_EQ(testing::AttributeOf("Please select the Application PATH. (Program will be run in "
                                   "SandBox.)\r\n"),
              10);
    EXPECT_EQ(testing::AttributeOf(kSuccess), 10);

    // The order the launcher relies on: mounted, keys made, values cleared, path written, start.
    EXPECT_EQ(testing::LoggedOps(
                  {"LoadHive", "CreateKey HKU", "DeleteValue", "SetValue", "StartProcess"}),
              (std::vector<std::string>{
                  "LoadHive SandBox_DefaultBox <- C:\\SandBox\\DefaultBox\\RegHive.hiv",
                  "CreateKey HKU\\SandBox_DefaultBox\\SYNC",
                  "CreateKey HKU\\SandBox_DefaultBox\\SYNC\\PROC",
                  "DeleteValue HKU\\SandBox_DefaultBox\\SYNC|StartupPath",
                  "DeleteValue HKU\\SandBox_DefaultBox\\SYNC|StartupInfo",
                  "SetValue HKU\\SandBox_DefaultBox\\SYNC|StartupPath",
                  "StartProcess C:\\Program Files\\Vantrel\\Launcher.exe | DefaultBox",
                  "DeleteValue HKU\\SandBox_DefaultBox\\SYNC|StartupPath",
                  "DeleteValue HKU\\SandBox_DefaultBox\\SYNC|StartupInfo",
              }));

    // After a successful begin the box stays mounted, so the list marks it ON and leaves Other
    // OFF.
    fake::ClearOutput();
    EXPECT_EQ(ListBoxes(BoxCommand::Begin), 0);
    EXPECT_NE(Out().find("   1       DefaultBox            [ON]\r\n"), std::string::npos);
    EXPECT_NE(Out().find("   2       Other                 [OFF]\r\n"), std::string::npos);
}

TEST_F(BeginTest, FailedBeginsLeaveTheBoxOnWithoutStartupValues) {
    // launchers is how many processes a case expects to be started, and elapsed is the fake clock
    // at the end. A silent launcher makes begin wait until 10000 ms before failing; the other
    // failures end without waiting.
    const struct {
        const char* what;
        std::optional<WString> dialog;
        std::function<void()> launcher;
        std::size_t launchers;
        std::uint64_t elapsed;
    } cases[] = {
        {"dialog cancelled", std::nullopt, [] { LauncherReports(1); }, 0, 0},
        {"Launcher.exe missing", WString(kProgram), [] {}, 0, 0},
        {"launcher reports 0", WString(kProgram), [] { LauncherReports(0); }, 1, 0},
        {"launcher silent", WString(kProgram),
         [] { fake::OnStartProcess([](auto&) { return true; }); }, 1, 10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.launcher();
        fake::QueueDialogAnswers({c.dialog});
        // The quoted name in another case still selects DefaultBox.
        fake::FeedInput({u"\"DEFAULTBOX\""});
        EXPECT_EQ(CmdBegin(), -1);
        EXPECT_EQ(Count(Out(), kFailure), 1u);
        EXPECT_EQ(Count(Out(), kSuccess), 0u);
        // The dialog is shown once even when Launcher.exe is missing, so the program is asked for
        // before the launcher is looked for.
        EXPECT_EQ(fake::DialogCount(), 1);
        EXPECT_EQ(fake::StartedProcesses().size(), c.launchers);
        EXPECT_EQ(fake::NowMs(), c.elapsed);
        // The hive stays mounted after a failed begin; only the startup values are removed.
        EXPECT_EQ(IsBoxActive(u"DefaultBox"), 1);
        EXPECT_TRUE(StartupValuesGone(u"DefaultBox"));
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

TEST_F(BeginTest, BeginOfAnOnBoxReusesTheMountedHiveAndStartsAnotherLauncher) {
    LauncherReports(1);
    fake::QueueDialogAnswers({kProgram, u"C:\\Apps\\second.exe"});
    // BeginBox is called directly, so the privileges CmdBegin enables first are enabled here.
    EnablePrivileges();
    ASSERT_EQ(BeginBox(u"DefaultBox"), 0);
    // Values written between the two begins must survive, showing that the second begin neither
    // reloads the hive nor recreates USER or SYNC\PROC.
    fake::SetStringValue(Root::Users, u"SandBox_DefaultBox\\USER", u"Kept", u"yes");
    fake::SetStringValue(Root::Users, Sync(u"DefaultBox") + u"\\PROC", u"Kept", u"yes");
    EXPECT_EQ(BeginBox(u"DefaultBox"), 0);
    EXPECT_EQ(fake::StartedProcesses().size(), 2u);
    EXPECT_TRUE(fake::GetValue(Root::Users, u"SandBox_DefaultBox\\USER", u"Kept"));
    EXPECT_TRUE(fake::GetValue(Root::Users, Sync(u"DefaultBox") + u"\\PROC", u"Kept"));
    EXPECT_EQ(fake::MountedHives().size(), 1u);
}

TEST_F(BeginTest, BoxWithoutKeyOrWithAPathLikeNameIsRefusedUntouched) {
    // Registry key names may hold what a directory name cannot.
    for (const char16_t* name : {u"..", u".", u"a:b", u"a/b", u"x<y", u"ends.", u"Gone"}) {
        SCOPED_TRACE(NarrowAscii(name));
        SetUp();
        // Gone gets no key, so it is refused for a missing key rather than for its name.
        if (WStringView(name) != u"Gone")
            fake::CreateKey(Root::LocalMachine, testing::kSandBoxKey + u"\\" + name);
        EnablePrivileges();
        // The log is cleared after setup, so the check sees only BeginBox: no hive load, key
        // creation, value deletion or start, and no dialog.
        fake::ClearOperationLog();
        EXPECT_EQ(BeginBox(name), -1);
        EXPECT_TRUE(
            testing::LoggedOps({"LoadHive", "CreateKey", "DeleteValue", "StartProcess"}).empty());
        EXPECT_EQ(fake::DialogCount(), 0);
    }
}

TEST_F(BeginTest, WithoutAMountableHiveTheDialogIsShownButNoLauncherStarts) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no restore root",
         [] {
             // A REG_DWORD RestorePath yields no restore root.
             fake::SetValue(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config", u"RestorePath",
                            os::kRegDword, {0, 0, 0, 0});
         }},
        {"relative restore root",
         [] {
             fake::SetStringValue(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config",
                                  u"RestorePath", u"SandBox", os::kRegExpandSz);
             // A relative root is refused even though a hive file exists at the relative path.
             fake::AddFile(u"SandBox\\DefaultBox\\RegHive.hiv", testing::TemplateHive());
         }},
        {"no hive file",
         [] {
             fake::SetStringValue(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config",
                                  u"RestorePath", u"C:\\Elsewhere", os::kRegExpandSz);
         }},
        {"no restore privilege", [] { fake::SetHeldPrivileges({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        LauncherReports(1);
        fake::QueueDialogAnswers({kProgram});
        fake::FeedInput({u"1"});
        EXPECT_EQ(CmdBegin(), -1);
        // Every case still shows the dialog once, then fails before anything is mounted.
        EXPECT_EQ(fake::DialogCount(), 1);
        EXPECT_TRUE(fake::MountedHives().empty());
        EXPECT_TRUE(fake::StartedProcesses().empty());
        EXPECT_EQ(Count(Out(), kFailure), 1u);
    }
}

// The controller and the launcher's own logic together on the fakes.
TEST_F(BeginTest, RealLauncherLogicStartsTheProgramAndReportsSuccess) {
    std::vector<WString> programs;
    // For the launcher start, the hook runs the launcher's own logic 30 ms later on the fake
    // clock; any other start is recorded as a program the launcher started.
    fake::OnStartProcess([&](const fake::StartedProcess& started) {
        if (started.application == testing::kLauncher) {
            const WString command_line = started.command_line;
            fake::ScheduleAt(fake::NowMs() + 30,
                             [command_line] { EXPECT_EQ(launcher::RunLauncher(command_line), 0); });
        } else {
            programs.push_back(started.application);
        }
        return true;
    });
    fake::QueueDialogAnswers({kProgram});
    fake::FeedInput({u"\"other\""});
    EXPECT_EQ(CmdBegin(), 0);
    EXPECT_EQ(programs, std::vector<WString>{kProgram});
    // Begin returns as soon as the report arrives at 30 ms, rather than waiting out its limit.
    EXPECT_EQ(fake::NowMs(), 30u);
    EXPECT_TRUE(StartupValuesGone(u"Other"));
}

}  // namespace
}  // namespace vsb
