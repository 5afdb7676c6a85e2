// The token and processes services against Wine's process model.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/token.h"
#include "selfcheck/privileges.h"
#include "tests/wine/scratch.h"

namespace vsb::wine_test {
namespace {

// With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
WString BaseName(const WString& path) {
    return path.substr(path.rfind(u'\\') + 1);
}

// Privileges that are already enabled can be enabled again, and the call still reports 1.
TEST(Privileges, AllFourteenCanBeEnabledTwice) {
    EXPECT_EQ(AdjustPrivileges(), 1);
    EXPECT_EQ(AdjustPrivileges(), 1);
}

TEST(Privileges, UnknownNamesAreNotEnabled) {
    EXPECT_FALSE(os::EnablePrivilege(u"SeNoSuchPrivilege"));
    // An empty name is treated like any unknown one: it is not enabled.
    EXPECT_FALSE(os::EnablePrivilege(u""));
    EXPECT_TRUE(os::EnablePrivilege(u"SeBackupPrivilege"));
}

TEST(Processes, SnapshotListsThisProcess) {
    const auto ids = os::SnapshotProcessIds();
    ASSERT_TRUE(ids.has_value());
    EXPECT_NE(std::find(ids->begin(), ids->end(), os::CurrentProcessId()), ids->end());
    // The wrapper's id and the API's id must agree, or the check above proves nothing.
    EXPECT_EQ(os::CurrentProcessId(), ::GetCurrentProcessId());
}

TEST(Processes, OwnProcessOpensAndNamesItself) {
    const std::uint32_t self = os::CurrentProcessId();
    EXPECT_TRUE(os::CanOpenForInjection(self));
    const WString path = os::ModulePath();
    // The true flag gives the full path, which equals ModulePath; the false flag gives only the
    // file name.
    EXPECT_TRUE(EqualsNoCase(os::ProcessImageName(self, true, 260).value_or(u""), path));
    EXPECT_TRUE(
        EqualsNoCase(os::ProcessImageName(self, false, 260).value_or(u""), u"wine_tests.exe"));
}

TEST(Processes, ProcessesThatDoNotExistAreNeitherOpenedNorNamed) {
    // Process ids are multiples of four; this one is never handed out.
    constexpr std::uint32_t kNoProcess = 0xFFFFFFF1u;
    EXPECT_FALSE(os::CanOpenForInjection(kNoProcess));
    EXPECT_EQ(os::ProcessImageName(kNoProcess, true, 260), std::nullopt);
    EXPECT_EQ(os::ProcessImageName(kNoProcess, false, 260), std::nullopt);
    // A capacity of 0 gives no name even for this process, which exists.
    EXPECT_EQ(os::ProcessImageName(os::CurrentProcessId(), true, 0), std::nullopt);
}

TEST(Processes, ModuleSnapshotMarksTheExecutableOnly) {
    const auto modules = os::SnapshotOwnModules();
    ASSERT_TRUE(modules.has_value());
    const auto main_count = std::count_if(modules->begin(), modules->end(),
                                          [](const auto& m) { return m.is_main_executable; });
    // Exactly one module is marked; two or zero fail here.
    EXPECT_EQ(main_count, 1);
    const auto exe = std::find_if(modules->begin(), modules->end(),
                                  [](const auto& m) { return m.is_main_executable; });
    ASSERT_NE(exe, modules->end());
    EXPECT_TRUE(EqualsNoCase(exe->path, os::ModulePath()));
    // A module's name is its path after the last backslash.
    EXPECT_TRUE(EqualsNoCase(exe->name, BaseName(exe->path)));
    const bool has_kernel32 = std::any_of(modules->begin(), modules->end(), [](const auto& m) {
        return EqualsNoCase(m.name, u"kernel32.dll");
    });
    EXPECT_TRUE(has_kernel32);
}

using StartProcess = ScratchTest;

// The command line reaches the program as given: cmd.exe makes the directory it names.
TEST_F(StartProcess, RunsTheApplicationWithTheCommandLine) {
    // The name contains a space, so it is quoted in the command line, which starts with a space
    // after the application.
    const WString made = InDir("made by child");
    const WString cmd = os::SystemDirectory() + u"\\cmd.exe";
    ASSERT_TRUE(os::StartProcess(cmd, u" /c mkdir \"" + made + u"\""));
    // StartProcess does not wait for the child, so this polls for up to 200 × 50 ms = 10 s.
    for (int i = 0; i < 200 && !Exists(made); ++i) ::Sleep(50);
    EXPECT_EQ(os::GetPathKind(made), os::PathKind::Directory);
}

TEST_F(StartProcess, MissingApplicationFails) {
    // The scratch directory is fresh and empty, so the application named here does not exist.
    EXPECT_FALSE(os::StartProcess(InDir("Launcher.exe"), u" DefaultBox"));
}

}  // namespace
}  // namespace vsb::wine_test
