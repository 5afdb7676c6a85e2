/*
 * Tests CheckEnvironment and SelfCheck on the fake OS. CheckEnvironment walks a process snapshot,
 * reporting processes it cannot open except itself and PID 0, and then a module snapshot,
 * reporting modules that lack a catalog signature except the main executable, each walk ending in
 * its own warning. SelfCheck runs the OS, privilege and environment steps in that order, prints a
 * verdict after each and closing lines, and returns minus the number of failed steps. Signature
 * state is reset before every case so the trust-library load count can be checked.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_selfcheck.h"
#include "selfcheck/environment.h"
#include "selfcheck/self_check.h"
#include "selfcheck/signature.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using testing::AttributeOf;
using testing::Count;
using testing::Out;
using testing::Prints;
using Lines = std::vector<std::pair<std::string, int>>;

constexpr std::uint32_t kOwnPid = 4242;  // the fake's default
const std::string kProcessWarning =
    "\r\nVantrel-SandBox may not work well with this(these) process!\r\n\r\n";
const std::string kModuleWarning =
    "\r\nVantrel-SandBox may not work well with this(these) module!\r\n\r\n";

// The main flag marks the process's own executable, which is never reported.
os::ModuleEntry Module(const WString& dir, const WString& name, bool main = false) {
    return {main, name, dir + u"\\" + name};
}

// A module file that a system catalog lists.
os::ModuleEntry CatalogedModule(const WString& name) {
    // The file exists and gets a signature record that lets the module pass CheckEnvironment's
    // signature test, so it is not reported.
    auto module = Module(u"C:\\Windows\\system32", name);
    fake::AddFile(module.path, "MZ");
    fake::SetSignature(module.path, {fake::kTrustNoSignature, true, 20, 0});
    return module;
}

class EnvironmentTest : public testing::FakeTest {
  protected:
    void SetUp() override {
        FakeTest::SetUp();
        // Resets signature state kept between calls, so earlier tests cannot change which modules
        // are reported or how often the trust library loads.
        ResetSignatureStateForTesting();
    }
};

TEST_F(EnvironmentTest, ReportsUnopenableProcessesButNeverItselfOrProcessZero) {
    // The boolean says whether the process can be opened; 612 and 700 cannot, and 700 has no
    // readable path either.
    fake::SetProcesses({
        {0, false, std::nullopt},
        {kOwnPid, false, u"C:\\Program Files\\Vantrel\\Controller.exe"},
        {4, true, std::nullopt},
        {612, false, u"C:\\Windows\\system32\\csrss.exe"},
        {700, false, std::nullopt},  // cannot be opened for query and read either
        {812, true, u"C:\\Windows\\explorer.exe"},
    });
    // Any process that cannot be opened makes the result -1.
    EXPECT_EQ(CheckEnvironment(), -1);
    const Lines expected = {
        {"Checking environment...Please wait for a moment...\r\n\r\n", 11},
        {"Checking process...\r\n\r\n", 7},
        {"[Process]  \tPID = [612] ImagePath = [C:\\Windows\\system32\\csrss.exe]\r\n", 12},
        {"[Process]  \tPID = [700] ImagePath = [Unknown]\r\n", 12},
        {kProcessWarning, 12},
        {"Checking module...\r\n\r\n", 7},
    };
    EXPECT_EQ(Prints(), expected);
    // The log shows PID 0 and the own PID are never even probed, not merely left unreported.
    for (const auto& entry : fake::OperationLog()) {
        EXPECT_NE(entry, "CanOpenForInjection 0");
        EXPECT_NE(entry, "CanOpenForInjection 4242");
    }
}

TEST_F(EnvironmentTest, ReportsEveryModuleButCatalogSignedOnesAndItsOwnExecutable) {
    // The main executable is skipped; an embedded signature alone, no signature, or a missing file
    // each gets a report.
    const auto own = Module(u"C:\\Program Files\\Vantrel", u"Controller.exe", true);
    const auto embedded = Module(u"C:\\Program Files\\Vantrel", u"signed.dll");
    // Format specifiers in the name must be printed literally.
    const auto unsigned_module = Module(u"C:\\Tools", u"hook%s%n.dll");
    const auto gone = Module(u"C:\\Tools", u"gone.dll");  // no such file any more
    fake::AddFile(own.path, "MZ");
    fake::AddFile(embedded.path, "MZ");
    fake::SetSignature(embedded.path, {0, false, 20, 0});
    fake::AddFile(unsigned_module.path, "MZ");
    fake::SetModules(std::vector<os::ModuleEntry>{own, CatalogedModule(u"ntdll.dll"), embedded,
                                                  unsigned_module, gone,
                                                  CatalogedModule(u"kernel32.dll")});
    EXPECT_EQ(CheckEnvironment(), -1);
    const Lines expected = {
        {"Checking environment...Please wait for a moment...\r\n\r\n", 11},
        {"Checking process...\r\n\r\n", 7},
        {"Checking module...\r\n\r\n", 7},
        {"[Module]   \tName = [signed.dll]\r\n           \tImagePath = [C:\\Program "
         "Files\\Vantrel\\signed.dll]\r\n",
         12},
        {"[Module]   \tName = [hook%s%n.dll]\r\n           \tImagePath = "
         "[C:\\Tools\\hook%s%n.dll]\r\n",
         12},
        {"[Module]   \tName = [gone.dll]\r\n           \tImagePath = [C:\\Tools\\gone.dll]\r\n",
         12},
        {kModuleWarning, 12},
    };
    EXPECT_EQ(Prints(), expected);
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

// Without the trust library no signature can be checked, so every module except the main
// executable is reported, after one load attempt.
TEST_F(EnvironmentTest, WithoutTrustLibraryEveryModuleButTheExecutableIsReported) {
    fake::SetTrustLibraryAvailable(false);
    fake::SetModules(std::vector<os::ModuleEntry>{
        Module(u"C:\\Program Files\\Vantrel", u"Controller.exe", true),
        CatalogedModule(u"ntdll.dll"), CatalogedModule(u"kernel32.dll")});
    EXPECT_EQ(CheckEnvironment(), -1);
    const std::string out = Out();
    EXPECT_EQ(Count(out, "[Module]"), 2u);
    EXPECT_EQ(out.find("Controller.exe"), std::string::npos);
    EXPECT_EQ(fake::TrustLibraryLoads(), 1);
}

// Each walk prints its own warning only when it found something, and either one is enough to
// return -1.
TEST_F(EnvironmentTest, ProcessAndModuleWarningsAreIndependent) {
    struct Case {
        bool bad_process, bad_module;
        int result;
    } const cases[] = {{false, false, 0}, {true, false, -1}, {false, true, -1}, {true, true, -1}};
    for (const auto& c : cases) {
        fake::Reset();
        ResetSignatureStateForTesting();
        fake::SetProcesses({{100, !c.bad_process, u"C:\\x.exe"}, {200, true, u"C:\\y.exe"}});
        std::vector<os::ModuleEntry> modules = {CatalogedModule(u"ntdll.dll")};
        if (c.bad_module) modules.push_back(Module(u"C:\\Tools", u"bad.dll"));
        fake::SetModules(modules);
        EXPECT_EQ(CheckEnvironment(), c.result);
        const std::string out = Out();
        EXPECT_EQ(Count(out, kProcessWarning), c.bad_process ? 1u : 0u);
        EXPECT_EQ(Count(out, kModuleWarning), c.bad_module ? 1u : 0u);
        // The module walk runs even after the process walk warned.
        EXPECT_EQ(Count(out, "Checking module...\r\n\r\n"), 1u);
    }
}

TEST_F(EnvironmentTest, SnapshotFailures) {
    // No process snapshot: nothing is examined, nothing more is printed.
    fake::FailProcessSnapshot(true);
    fake::SetModules(std::vector<os::ModuleEntry>{Module(u"C:\\Tools", u"bad.dll")});
    EXPECT_EQ(CheckEnvironment(), -1);
    EXPECT_EQ(Prints().size(), 2u);
    EXPECT_EQ(Out().find("Checking module"), std::string::npos);
    EXPECT_EQ(fake::TrustLibraryLoads(), 0);

    // No module snapshot: the result rests on the process walk alone.
    fake::Reset();
    fake::SetProcesses({{100, true, std::nullopt}});
    fake::SetModules(std::nullopt);
    // No module snapshot counts as no module to report, so clean processes give 0.
    EXPECT_EQ(CheckEnvironment(), 0);
    EXPECT_EQ(Prints().back(), std::make_pair(std::string("Checking module...\r\n\r\n"), 7));
}

TEST_F(EnvironmentTest, ProcessImageNameWritesOnlyWhatItCouldRead) {
    // PID 10 can be opened and read; PID 20 cannot, and PID 30 does not exist.
    fake::SetProcesses(
        {{10, true, u"C:\\Windows\\system32\\svchost.exe"}, {20, false, std::nullopt}});
    struct Case {
        std::uint32_t pid;
        bool full;
        std::size_t capacity;
        int result;
        const char16_t* buffer;
    } const cases[] = {
        {10, true, 260, 1, u"C:\\Windows\\system32\\svchost.exe"},
        {10, false, 260, 1, u"svchost.exe"},
        {10, true, 8, 1, u"C:\\Wind"},  // truncated to the capacity, as the call does
        {20, true, 260, 0, u"Unknown"},
        {30, true, 260, 0, u"Unknown"},  // no such process
    };
    for (const auto& c : cases) {
        // On failure the function returns 0 and leaves the caller's buffer as it was.
        WString buffer = u"Unknown";
        EXPECT_EQ(GetProcessImageName(c.pid, buffer, c.capacity, c.full), c.result) << c.pid;
        EXPECT_EQ(buffer, c.buffer) << c.pid;
    }
}

class SelfCheckTest : public EnvironmentTest {};

const std::pair<std::string, int> kOsPass{
    "\r\nCheck Operating System complete successfully!\r\n\r\n", 10};
const std::pair<std::string, int> kOsFail{
    "Vantrel-SandBox may not work well on this Operating System!\r\n\r\n", 12};
const std::pair<std::string, int> kPrivPass{"Adjust privileges complete successfully!\r\n\r\n", 10};
const std::pair<std::string, int> kPrivFail{
    "\r\nVantrel-SandBox may not work well on this low privilege mode!\r\n\r\n", 12};
const std::pair<std::string, int> kEnvPass{"Check environment complete successfully!\r\n\r\n", 10};
const std::pair<std::string, int> kEnvFail{
    "Vantrel-SandBox may not work well in this environment!\r\n\r\n", 12};
const Lines kClosing = {{"Self checking...Please wait for a moment...\r\n\r\n", 11},
                        {"Self checking...\r\n\r\n", 7},
                        {"Self check complete successfully!\r\n\r\n", 10}};

// Each failed step subtracts one from the result, so all three failing gives -3, and each step
// prints exactly one verdict.
TEST_F(SelfCheckTest, ReturnsMinusTheFailedStepsWithAVerdictEach) {
    struct Case {
        const char* name;
        bool os_fails, privilege_fails, environment_fails;
        int result;
    } const cases[] = {
        {"all pass", false, false, false, 0},  {"non-NT", true, false, false, -1},
        {"privilege", false, true, false, -1}, {"environment", false, false, true, -1},
        {"all fail", true, true, true, -3},
    };
    for (const auto& c : cases) {
        fake::Reset();
        ResetSignatureStateForTesting();
        // No adapters: the OS check returns 0, which passes.
        if (c.os_fails) fake::SetOsVersion(os::OsVersion{4, 10, 1998, 1, 0});
        // Holding a single privilege makes privilege adjustment fail.
        if (c.privilege_fails) fake::SetHeldPrivileges({u"SeBackupPrivilege"});
        if (c.environment_fails) fake::FailProcessSnapshot(true);

        EXPECT_EQ(SelfCheck(), c.result) << c.name;

        const Lines prints = Prints();
        std::vector<std::pair<std::string, int>> verdicts;
        // Verdicts are collected in print order, so their sequence must match OS, privileges,
        // environment.
        for (const auto& p : prints) {
            for (const auto& v : {kOsPass, kOsFail, kPrivPass, kPrivFail, kEnvPass, kEnvFail}) {
                if (p == v) verdicts.push_back(p);
            }
        }
        const Lines expected_verdicts = {c.os_fails ? kOsFail : kOsPass,
                                         c.privilege_fails ? kPrivFail : kPrivPass,
                                         c.environment_fails ? kEnvFail : kEnvPass};
        EXPECT_EQ(verdicts, expected_verdicts) << c.name;
        ASSERT_GE(prints.size(), 3u);
        // The last three prints are always the closing lines, whatever failed.
        EXPECT_EQ(Lines(prints.end() - 3, prints.end()), kClosing) << c.name;
        // Every step ran, whatever failed before it.
        EXPECT_NE(AttributeOf("Adjusting privileges...Please wait"), -1) << c.name;
        EXPECT_NE(AttributeOf("Checking environment...Please wait"), -1) << c.name;
    }
}

// Each verdict follows its own step's output and precedes the next step's, from network
// information to the environment verdict.
TEST_F(SelfCheckTest, VerdictsFollowTheirSteps) {
    fake::SetModules(std::vector<os::ModuleEntry>{Module(u"C:\\Tools", u"bad.dll")});
    EXPECT_EQ(SelfCheck(), -1);
    const std::string out = Out();
    const auto network = out.find("Checking Network info...");
    const auto os_verdict = out.find(kOsPass.first);
    const auto privileges = out.find("Adjusting privileges...Please wait");
    const auto privilege_verdict = out.find(kPrivPass.first);
    const auto module = out.find("[Module]");
    const auto env_verdict = out.find(kEnvFail.first);
    EXPECT_LT(network, os_verdict);
    EXPECT_LT(os_verdict, privileges);
    EXPECT_LT(privileges, privilege_verdict);
    EXPECT_LT(privilege_verdict, module);
    EXPECT_LT(module, env_verdict);
    EXPECT_NE(env_verdict, std::string::npos);
}

// With processor, adapter, process and module data all present, every step does real work, and
// afterwards every handle must be closed.
TEST_F(SelfCheckTest, LeavesNoHandleOpen) {
    fake::SetProcessorCount(2);
    fake::SetDwordValue(os::Root::LocalMachine,
                        u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"~MHz", 2400);
    fake::SetAdapters({{"Ethernet", {1, 2, 3, 4, 5, 6}, 6, "10.0.0.2", "255.0.0.0", "10.0.0.1"}},
                      2000);
    fake::SetProcesses({{100, false, u"C:\\x.exe"}});
    fake::SetModules(std::vector<os::ModuleEntry>{CatalogedModule(u"ntdll.dll"),
                                                  Module(u"C:\\Tools", u"bad.dll")});
    fake::AddFile(u"C:\\Tools\\bad.dll", "MZ");
    EXPECT_EQ(SelfCheck(), -1);
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

}  // namespace
}  // namespace vsb
