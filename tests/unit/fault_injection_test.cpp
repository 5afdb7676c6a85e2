// Every command's whole path with the n-th platform operation failing, for every n: no crash,
// exactly one final message, no handle left open, no box registry content lost, and nothing
// deleted outside the restore root and the clone directory.
#include <gtest/gtest.h>

#include <functional>

#include "boxes/begin.h"
#include "boxes/stop.h"
#include "install/install.h"
#include "install/remove.h"
#include "selfcheck/self_check.h"
#include "selfcheck/privileges.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using os::Root;
using testing::Count;
using testing::Out;

// The product key, box hive file, update hive file and HKEY_USERS mount name that the seeds create
// and CheckInvariants inspects; kMount is the key looked up in MountedHives.
const WString kProduct = u"SOFTWARE\\VantrelSandbox";
const WString kHive = u"C:\\SandBox\\DefaultBox\\RegHive.hiv";
const WString kUpdate = u"C:\\SandBox\\DefaultBox\\UpdateRegHive.hiv";
const WString kMount = u"SandBox_DefaultBox";

// Seeds a computer with nothing installed: system libraries, the controller and launcher, and a
// user file outside both product roots that no run may delete. It also adds a start-process hook
// and one queued dialog answer.
void SeedComputer() {
    for (const char16_t* name : {u"kernel32.dll", u"fltlib.dll", u"shell32.dll", u"advapi32.dll"})
        fake::AddFile(WString(u"C:\\Windows\\system32\\") + name, "library");
    fake::AddFile(u"C:\\Program Files\\Vantrel\\Controller.exe", "controller");
    fake::AddFile(u"C:\\Program Files\\Vantrel\\Launcher.exe", "launcher");
    fake::AddFile(u"C:\\Users\\admin\\keep.txt", "not ours");
    // The hook stands in for a started process. It writes StartupInfo=1 under
    // HKEY_USERS\SandBox_<name>\SYNC, where the name is the command line minus its first
    // character; for example, "xDefaultBox" gives SandBox_DefaultBox\SYNC. Returning true reports
    // the start as succeeded.
    fake::OnStartProcess([](const fake::StartedProcess& p) {
        fake::SetDwordValue(Root::Users, u"SandBox_" + p.command_line.substr(1) + u"\\SYNC",
                            u"StartupInfo", 1);
        return true;
    });
    fake::QueueDialogAnswers({WString(u"C:\\Tools\\app.exe")});
}

// Adds an installed layout on top of SeedComputer: RestorePath as an expandable string, the four
// Registry template subkeys, the DefaultBox key, a hive file with the four top keys and no values,
// and the clone directory.
void SeedInstalled() {
    SeedComputer();
    fake::SetStringValue(Root::LocalMachine, kProduct + u"\\Config", u"RestorePath",
                         u"C:\\SandBox", os::kRegExpandSz);
    for (const char16_t* name : {u"ROOT", u"USER", u"MACHINE", u"CONFIG"})
        fake::CreateKey(Root::LocalMachine, kProduct + u"\\Registry\\" + name);
    fake::CreateKey(Root::LocalMachine, kProduct + u"\\SandBox\\DefaultBox");
    fake::AddFile(kHive, fake::HiveText({}, {u"ROOT", u"USER", u"MACHINE", u"CONFIG"}));
    fake::AddDirectory(u"C:\\Program Files\\Vantrel\\CloneAPI");
}

// A begun box whose mounted hive holds a value the hive file does not have yet.
void SeedBegun() {
    // A failed ASSERT here returns only from this helper, not from the test, so the command would
    // still run on a partial seed.
    SeedInstalled();
    ASSERT_EQ(AdjustPrivileges(), 1);
    ASSERT_TRUE(os::LoadHive(kMount, kHive));
    fake::CreateKey(Root::Users, kMount + u"\\SYNC\\PROC");
    // Marker exists only in the mounted hive, so the hive file holds it only after a save of the
    // current hive.
    fake::SetDwordValue(Root::Users, kMount + u"\\USER", u"Marker", 7);
}

bool HoldsMarker(const WString& file) {
    return fake::HiveFileValue(file, u"USER", u"Marker").has_value();
}

// Compares the prefix without regard to case and also requires the path to end at the root or go
// on with a backslash. So "c:\sandbox\x" is ours, while "C:\SandBoxOld" is not.
bool IsOurs(const WString& path) {
    for (WStringView root : {u"C:\\SandBox", u"C:\\Program Files\\Vantrel\\CloneAPI"}) {
        if (path.size() >= root.size() && EqualsNoCase(WStringView(path).substr(0, root.size()), root) &&
            (path.size() == root.size() || path[root.size()] == u'\\'))
            return true;
    }
    return false;
}

struct Scenario {
    const char* name;
    std::function<void()> seed;
    std::vector<WString> input;
    std::function<int()> command;
    std::vector<std::string> finals;  // exactly one of these ends every run
    bool begun_box = false;           // the box's registry content must survive
};

// Five commands, each with its seed and answers. Stop runs on a begun box, with the box name
// quoted and in lower case, and only that scenario checks registry content.
std::vector<Scenario> Scenarios() {
    return {
        {"install", SeedComputer, {u"Y", u"Y"}, CmdInstall,
         {"\r\nInstallation complete successfully!\r\n\r\n", "\r\nInstallation failed!"}},
        {"remove", SeedInstalled, {u"Y"}, CmdRemove, {"\r\nRemove succeed!\r\n\r\n", "\r\nRemove failed!",
          "\r\n[NOTIFY] SandBox not installed on this computer yet!\r\n\r\n"}},
        {"begin", SeedInstalled, {u"1"}, CmdBegin,
         {"\r\n[NOTIFY] SandBox begin sucessfully!\r\n", "\r\n[NOTIFY] Begin SandBox failed!\r\n"}},
        {"stop", SeedBegun, {u"\"defaultbox\""}, CmdStop,
         {"\r\n[NOTIFY] SandBox stop sucessfully!\r\n", "\r\n[NOTIFY] Stop SandBox failed!\r\n"},
         true},
        {"self-check", SeedComputer, {}, SelfCheck, {"Self check complete successfully!\r\n\r\n"}},
    };
}

// n is the absolute number of the failed operation, 0 for the run without a fault. The trace names
// the log entry at n, or "none" when n is 0 or past the end of the log.
void CheckInvariants(const Scenario& s, std::uint64_t n) {
    SCOPED_TRACE(std::string(s.name) + ", failing operation " + std::to_string(n) + ": " +
                 (n && n <= fake::OperationLog().size() ? fake::OperationLog()[n - 1] : "none"));
    const std::string out = Out();
    // Every occurrence of every final is counted, so two different finals, or one final printed
    // twice, both fail.
    std::size_t finals = 0;
    for (const auto& f : s.finals) finals += Count(out, f);
    EXPECT_EQ(finals, 1u) << out;
    EXPECT_EQ(fake::OpenHandleCount(), 0);
    for (const auto& path : fake::DeletedPaths()) EXPECT_TRUE(IsOurs(path)) << NarrowAscii(path);
    // Registry tree deletions may only start at the product key or at the box's SYNC key. rfind at
    // position 0 works as a starts-with test.
    for (const auto& entry : fake::OperationLog()) {
        if (entry.rfind("DeleteTree ", 0) != 0) continue;
        const bool product = entry.rfind("DeleteTree HKLM\\SOFTWARE\\VantrelSandbox", 0) == 0;
        const bool sync = entry.rfind("DeleteTree HKU\\SandBox_DefaultBox\\SYNC", 0) == 0;
        EXPECT_TRUE(product || sync) << entry;
    }
    if (s.begun_box) {
        const bool mounted = fake::MountedHives().count(kMount) != 0;
        if (mounted) {
            EXPECT_TRUE(fake::GetValue(Root::Users, kMount + u"\\USER", u"Marker"));
        } else {
            // Unmounted: the content lives on in the box hive file, or in the update file
            // that a later Stop redoes.
            EXPECT_TRUE(HoldsMarker(kHive) || HoldsMarker(kUpdate));
        }
        // The box hive file is the original or a save of the current hive, never anything else.
        ASSERT_TRUE(fake::FileExists(kHive));
        // A hive file holding Marker must be a save taken after SYNC was removed. Otherwise it
        // must still be byte for byte what SeedInstalled wrote.
        if (HoldsMarker(kHive)) {
            const auto keys = fake::HiveFileKeys(kHive).value_or(std::vector<WString>{});
            EXPECT_EQ(std::count(keys.begin(), keys.end(), WString(u"SYNC")), 0);
        } else {
            EXPECT_EQ(*fake::FileContent(kHive),
                      fake::HiveText({}, {u"ROOT", u"USER", u"MACHINE", u"CONFIG"}));
        }
    }
}

// Counts the test-part results recorded so far in the current test, which grows with each failed
// assertion. Comparing it before and after CheckInvariants tells whether one run passed.
int FailureCount() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// A run without faults first counts how many platform operations the command itself performs. Then
// each n from 1 to that total reruns everything from Reset, with only the command's n-th operation
// failing.
TEST(FaultInjectionTest, EveryOperationOfEveryCommandMayFail) {
    for (const auto& s : Scenarios()) {
        fake::Reset();
        s.seed();
        // Taking the count after seeding keeps the seed's operations out of total, so n indexes
        // the command's own operations.
        const std::uint64_t before = fake::OperationCount();
        fake::FeedInput(s.input);
        s.command();
        const std::uint64_t total = fake::OperationCount() - before;
        ASSERT_GT(total, 0u) << s.name;
        CheckInvariants(s, 0);
        std::uint64_t survived = 0;
        for (std::uint64_t n = 1; n <= total; ++n) {
            fake::Reset();
            s.seed();
            // FailNthOperation takes an absolute number, so the seed's count is added: if seeding
            // took 40 operations and n is 3, operation 43 fails. n + before at CheckInvariants is
            // the same number, because each Reset and seed repeats the same operations.
            fake::FailNthOperation(fake::OperationCount() + n);
            fake::FeedInput(s.input);
            s.command();
            const int failures_before = FailureCount();
            CheckInvariants(s, n + before);
            // survived only feeds the printed summary; the failed expectations inside
            // CheckInvariants are what fail the test.
            if (FailureCount() == failures_before) ++survived;
        }
        std::printf("fault injection: %s survived %llu of %llu injected faults\n", s.name,
                    static_cast<unsigned long long>(survived), static_cast<unsigned long long>(total));
    }
}

}  // namespace
}  // namespace vsb
