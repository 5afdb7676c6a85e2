/*
 * Tests the wait for the launcher's startup report. WaitForStartup drives a StartupChannel: each
 * pass registers a change notification with Watch, and the launcher is started once while a
 * notification is armed. Wait and ReadReport then look for a report until one is read or the time
 * runs out, and ReportNumber turns the stored bytes into a number. ScriptedChannel plays that
 * channel on a simulated clock, so outcomes and end times can be checked to the millisecond.
 * StartLauncherTest repeats the same checks through StartLauncher.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "boxes/begin.h"
#include "boxes/startup_wait.h"
#include "tests/unit/box_fixture.h"

namespace vsb {
namespace {

using os::Root;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOne{1, 0, 0, 0};
const Bytes kZero{0, 0, 0, 0};
const Bytes kStringOne{'1', 0, 0, 0};  // "1" as REG_SZ
const Bytes kEightBytes{1, 0, 0, 0, 0, 0, 0, 0};

TEST(ReportNumberTest, LittleEndianUpToFourBytes) {
    EXPECT_EQ(ReportNumber(kOne), 1u);
    EXPECT_EQ(ReportNumber(Bytes{1}), 1u);
    EXPECT_EQ(ReportNumber(Bytes{1, 0}), 1u);
    EXPECT_EQ(ReportNumber(Bytes{}), 0u);
    EXPECT_EQ(ReportNumber(Bytes{0, 1, 0, 0}), 256u);
    // The byte of the character '1' is 0x31, so a string "1" is a different number from DWORD 1.
    EXPECT_EQ(ReportNumber(kStringOne), 0x31u);
    // More than four bytes gives no number at all, unlike the empty value, which reads as 0.
    EXPECT_EQ(ReportNumber(kEightBytes), std::nullopt);
}

// A launcher and a registry key on a simulated clock. Changes are scheduled at absolute times;
// one signals the event only while a notification is registered, as the registry does.
class ScriptedChannel : public StartupChannel {
  public:
    struct Change {
        std::optional<Bytes> report;  // empty: a change that writes no report
    };
    // Several changes may share one time, hence the multimap.
    std::multimap<std::uint64_t, Change> changes;
    // Receives the zero-based attempt number, so a test can let the first registrations fail.
    std::function<bool(int attempt)> watch_ok = [](int) { return true; };
    bool start_ok = true;
    // Runs once after the next read, to write a value between a read and the following wait.
    std::function<void()> after_read;

    std::uint64_t now = 0;
    int watches = 0, waits = 0, reads = 0, starts = 0;
    bool started_while_watched = false;
    std::optional<std::uint64_t> started_at;

    bool Watch() override {
        if (!watch_ok(watches++)) return false;
        armed_ = true;
        return true;
    }
    // Applies due changes in time order up to the deadline and stops at the first one that
    // signals. The clock then stands at that change's time, or at the deadline if nothing
    // signalled. Example: now 0, Wait(500), changes at 100 and 150 while armed; the change at 100
    // signals, now becomes 100, and the one at 150 stays queued.
    Wake Wait(std::uint32_t milliseconds) override {
        ++waits;
        const std::uint64_t deadline = now + milliseconds;
        while (!signalled_ && !changes.empty() && changes.begin()->first <= deadline) {
            // A change scheduled before the current time takes effect now, so the clock never runs
            // backwards.
            now = std::max(now, changes.begin()->first);
            Apply(changes.begin()->second);
            changes.erase(changes.begin());
        }
        if (!signalled_) now = deadline;
        const Wake wake = signalled_ ? Wake::Signalled : Wake::TimedOut;
        // The signal is used up by this wait; a later wake needs a new Watch, since Apply also
        // disarmed.
        signalled_ = false;
        return wake;
    }
    std::optional<std::uint32_t> ReadReport() override {
        ++reads;
        const auto report = value_ ? ReportNumber(*value_) : std::nullopt;
        // The callback is cleared before it is called, so it runs at most once.
        if (after_read) std::exchange(after_read, nullptr)();
        return report;
    }
    bool StartLauncher() override {
        ++starts;
        started_while_watched = armed_;
        if (start_ok) started_at = now;
        return start_ok;
    }
    std::uint64_t NowMs() override { return now; }

    // A change without a report keeps the old value but still signals an armed notification and
    // disarms it.
    void Apply(const Change& change) {
        if (change.report) value_ = change.report;
        if (armed_) {
            signalled_ = true;
            armed_ = false;
        }
    }

  private:
    bool armed_ = false, signalled_ = false;
    std::optional<Bytes> value_;
};

// Every case starts the launcher at 0 ms while watched, and the wait lasts 10,000 ms in all. A
// report at 9,999 ms succeeds, and one at 10,001 ms is never applied. A readable value other than
// 1 refuses at once. The unreadable eight-byte report wakes the wait but ends nothing.
TEST(StartupWaitTest, AReportEndsTheWaitWhenWrittenAndOnlyItsValueDecides) {
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::optional<Bytes>>> changes;
        StartupOutcome outcome;
        std::uint64_t ended_at;
    } cases[] = {
        {"DWORD 1", {{120, kOne}}, StartupOutcome::Succeeded, 120},
        {"DWORD 1 late", {{9'999, kOne}}, StartupOutcome::Succeeded, 9'999},
        {"two bytes 1", {{120, Bytes{1, 0}}}, StartupOutcome::Succeeded, 120},
        {"DWORD 0", {{120, kZero}}, StartupOutcome::Refused, 120},
        {"string 1", {{120, kStringOne}}, StartupOutcome::Refused, 120},
        {"eight bytes", {{120, kEightBytes}}, StartupOutcome::NoReport, 10'000},
        {"nothing", {}, StartupOutcome::NoReport, 10'000},
        {"after the last pass", {{10'001, kOne}}, StartupOutcome::NoReport, 10'000},
        // Changes that bring no report neither end the wait nor shorten it.
        {"other changes, then 1",
         {{100, {}}, {150, {}}, {700, {}}, {1'320, kOne}},
         StartupOutcome::Succeeded,
         1'320},
        {"other changes only",
         {{100, {}}, {150, {}}, {4'000, {}}, {9'990, {}}},
         StartupOutcome::NoReport,
         10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedChannel channel;
        for (const auto& [at, report] : c.changes) channel.changes.insert({at, {report}});
        EXPECT_EQ(WaitForStartup(channel), c.outcome);
        // Four early wakes without a report still end at 10,000 ms, so the limit is kept as total
        // time, not as a count of waits.
        EXPECT_EQ(channel.now, c.ended_at);
        EXPECT_EQ(channel.starts, 1);
        EXPECT_TRUE(channel.started_while_watched);
        EXPECT_EQ(channel.started_at, 0u);
    }
}

TEST(StartupWaitTest, ReportWrittenRightAfterAReadEndsTheNextWaitAtOnce) {
    ScriptedChannel channel;
    // Another change wakes the wait at 100 ms and uses up the notification; the report lands
    // just after the read that follows, before the next wait begins.
    channel.changes.insert({100, {}});
    // Apply stores the report and signals only if a notification is still armed, so the report can
    // arrive with no wake-up.
    channel.after_read = [&] { channel.Apply({kOne}); };
    EXPECT_EQ(WaitForStartup(channel), StartupOutcome::Succeeded);
    // The clock stays at 100 ms with two reads, so the report was found without waiting out
    // another pass.
    EXPECT_EQ(channel.now, 100u);
    EXPECT_EQ(channel.reads, 2);
}

// With no registration the launcher is never started and no time passes, even though a report is
// scheduled at 100 ms.
TEST(StartupWaitTest, RegistrationFailingInEveryPassNeverStartsTheLauncher) {
    ScriptedChannel channel;
    channel.watch_ok = [](int) { return false; };
    channel.changes.insert({100, {kOne}});
    EXPECT_EQ(WaitForStartup(channel), StartupOutcome::NeverWatched);
    EXPECT_EQ(channel.watches, kStartupPasses);
    EXPECT_EQ(channel.starts, 0);
    EXPECT_EQ(channel.waits, 0);
    EXPECT_EQ(channel.reads, 0);
    EXPECT_EQ(channel.now, 0u);
}

TEST(StartupWaitTest, PassesWithoutRegistrationAreSkippedAndTheLauncherStartsWatched) {
    ScriptedChannel channel;
    // Attempts 0 to 2 fail, so the launcher starts only in the fourth pass, once a notification is
    // armed.
    channel.watch_ok = [](int attempt) { return attempt >= 3; };
    channel.changes.insert({300, {kOne}});
    EXPECT_EQ(WaitForStartup(channel), StartupOutcome::Succeeded);
    EXPECT_TRUE(channel.started_while_watched);
    EXPECT_EQ(channel.now, 300u);

    // Seventeen passes are left after three unregistered ones: 8.5 s of waiting.
    ScriptedChannel silent;
    silent.watch_ok = [](int attempt) { return attempt >= 3; };
    EXPECT_EQ(WaitForStartup(silent), StartupOutcome::NoReport);
    // 8,500 ms is seventeen passes of 500 ms; the three failed passes took no time.
    EXPECT_EQ(silent.now, 8'500u);
}

TEST(StartupWaitTest, LauncherThatCannotStartEndsTheWaitAtOnce) {
    ScriptedChannel channel;
    channel.start_ok = false;
    EXPECT_EQ(WaitForStartup(channel), StartupOutcome::LaunchFailed);
    EXPECT_EQ(channel.starts, 1);
    EXPECT_EQ(channel.waits, 0);
    EXPECT_EQ(channel.now, 0u);
}

// The same wait through Begin's own channel over the in-memory registry, event and processes.
class StartLauncherTest : public testing::BoxTest {
  protected:
    void SetUp() override {
        BoxTest::SetUp();
        AddBox(u"DefaultBox");
        MountBox(u"DefaultBox");
    }
    // A launcher that, `after_ms` after it starts, writes StartupInfo with `type` and `bytes`.
    static void LauncherWrites(std::uint64_t after_ms, std::uint32_t type, Bytes bytes) {
        // fake::OnStartProcess calls this when a process is started, and returning true lets the
        // start succeed. The value write is then scheduled after_ms later on the simulated clock.
        fake::OnStartProcess([=](const fake::StartedProcess&) {
            fake::ScheduleAt(fake::NowMs() + after_ms, [=] {
                fake::SetValue(Root::Users, testing::Sync(u"DefaultBox"), u"StartupInfo", type,
                               bytes);
            });
            return true;
        });
    }
};

TEST_F(StartLauncherTest, LauncherReportsThroughTheRegistry) {
    // An eight-byte value gives no readable report, so this case waits the full 10,000 ms and
    // fails.
    constexpr std::uint32_t kRegQword = 11;
    const struct {
        const char* what;
        std::uint32_t type;
        Bytes bytes;
        int result;
        std::uint64_t elapsed;
    } cases[] = {
        {"DWORD 1", os::kRegDword, kOne, 0, 50},
        {"DWORD 0", os::kRegDword, kZero, -1, 50},
        {"string 1", os::kRegSz, kStringOne, -1, 50},
        {"eight bytes", kRegQword, kEightBytes, -1, 10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The previous case's StartupInfo is removed so it cannot answer this case. The key
            // handle closes at the end of the block, before handles are counted.
            const auto sync = os::OpenKey(Root::Users, testing::Sync(u"DefaultBox"));
            os::DeleteValue(sync, u"StartupInfo");
        }
        const auto start = fake::NowMs();
        LauncherWrites(50, c.type, c.bytes);
        EXPECT_EQ(StartLauncher(u"DefaultBox", u"C:\\Apps\\tool.exe"), c.result);
        EXPECT_EQ(fake::NowMs() - start, c.elapsed);
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

TEST_F(StartLauncherTest, LauncherStartsWithThePathWrittenAndNoReport) {
    // "C:\" plus 256 units. Written with its terminator it takes 260 units, or 520 bytes, with the
    // last 'p' at unit 258 (byte 516) and the terminator at byte 518.
    const WString program = u"C:\\" + WString(256, u'p');  // 259 units, the longest path
    std::optional<fake::Value> path_at_start, info_at_start;
    fake::OnStartProcess([&](const fake::StartedProcess&) {
        path_at_start = fake::GetValue(Root::Users, testing::Sync(u"DefaultBox"), u"StartupPath");
        info_at_start = fake::GetValue(Root::Users, testing::Sync(u"DefaultBox"), u"StartupInfo");
        fake::SetDwordValue(Root::Users, testing::Sync(u"DefaultBox"), u"StartupInfo", 1);
        return true;
    });
    EXPECT_EQ(StartLauncher(u"DefaultBox", program), 0);
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].application, testing::kLauncher);
    // The launcher gets the box name as its command line, after a leading space.
    EXPECT_EQ(fake::StartedProcesses()[0].command_line, u" DefaultBox");
    ASSERT_TRUE(path_at_start);
    EXPECT_EQ(path_at_start->type, os::kRegExpandSz);
    ASSERT_EQ(path_at_start->bytes.size(), 520u);
    EXPECT_EQ(path_at_start->bytes[2 * 258], 'p');
    EXPECT_EQ(path_at_start->bytes[518], 0);
    // No report exists yet when the launcher starts, so an earlier value cannot be taken as its
    // answer.
    EXPECT_FALSE(info_at_start);
}

// Only the silent launcher uses the full 10,000 ms. Every other failure happens before any
// launcher process is recorded, and no time passes.
TEST_F(StartLauncherTest, FailuresBeforeAnyReport) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::size_t launchers;
        std::uint64_t elapsed;
    } cases[] = {
        {"silent launcher", [] { fake::OnStartProcess([](auto&) { return true; }); }, 1, 10'000},
        {"launcher cannot start", [] { fake::OnStartProcess([](auto&) { return false; }); }, 0, 0},
        {"Launcher.exe missing", [] {}, 0, 0},
        {"no notification",
         [] {
             fake::OnStartProcess([](auto&) { return true; });
             // Failing notification registration keeps the launcher from starting, as NeverWatched
             // does for the scripted channel.
             fake::FailOperations("NotifyKeyChange");
         },
         0, 0},
        {"no event",
         [] {
             fake::OnStartProcess([](auto&) { return true; });
             fake::FailOperations("CreateEvent");
         },
         0, 0},
        {"hive not mounted",
         [] {
             fake::OnStartProcess([](auto&) { return true; });
             ASSERT_TRUE(os::UnloadHive(testing::Mount(u"DefaultBox")));
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case so every case begins with the box added and mounted.
        SetUp();
        c.arrange();
        EXPECT_EQ(StartLauncher(u"DefaultBox", u"C:\\Apps\\tool.exe"), -1);
        EXPECT_EQ(fake::StartedProcesses().size(), c.launchers);
        EXPECT_EQ(fake::NowMs(), c.elapsed);
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

}  // namespace
}  // namespace vsb
