// Begin's round trip with a launcher that answers at once: the time from the launcher's write of
// StartupInfo to the return of the real vsb::StartLauncher, which must come from the change
// notification on the SYNC key, not from the end of a 500 ms pass.
//   bench_begin_roundtrip [RUNS]        (50 when not given)
// Launcher.exe beside this program is the stamp launcher: it writes its QueryPerformanceCounter
// reading as the value Stamp right before StartupInfo = 1. A template hive is mounted as the box
// RoundTrip for the run and unmounted again.
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "boxes/begin.h"
#include "boxes/startup_wait.h"
#include "install/layout.h"
#include "platform/registry.h"
#include "platform/token.h"
#include "platform/win32/windows_api.h"
#include "tests/bench/bench_stats.h"

namespace {

using vsb::WString;
namespace os = vsb::os;

constexpr char16_t kBox[] = u"RoundTrip";
constexpr char16_t kTemplateKey[] = u"SOFTWARE\\VantrelSandboxBench";
constexpr char kProgram[] = "bench_begin_roundtrip";

std::int64_t Ticks() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksToMs(std::int64_t ticks) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

WString HiveFile() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    return os::win32::FromWide(temp, length) + u"VsbRoundTrip_" +
           vsb::Widen(std::to_string(::GetCurrentProcessId())) + u".hiv";
}

// A hive file with the box template's keys, saved from a scratch key that is removed again.
bool WriteTemplateHive(const WString& file) {
    ::DeleteFileW(os::win32::AsWide(file));
    (void)os::DeleteTree(os::Root::LocalMachine, kTemplateKey);
    for (const auto sub : vsb::kRegistryTemplateKeys) {
        if (!os::CreateKey(os::Root::LocalMachine, WString(kTemplateKey) + u"\\" + WString(sub))
                 .valid())
            return false;
    }
    bool saved = false;
    {
        const auto key = os::OpenKey(os::Root::LocalMachine, kTemplateKey);
        saved = key.valid() && os::SaveKey(key, file);
    }
    (void)os::DeleteTree(os::Root::LocalMachine, kTemplateKey);
    return saved;
}

struct Run {
    int result = -1;
    std::int64_t called = 0, stamp = 0, returned = 0;
};

Run RunOnce(const WString& sync_path) {
    Run run;
    {
        const auto sync = os::OpenKey(os::Root::Users, sync_path);
        os::DeleteValue(sync, u"Stamp");
    }
    vsb::ClearStartupValues(kBox);
    run.called = Ticks();
    run.result = vsb::StartLauncher(kBox, u"C:\\RoundTrip\\program.exe");
    run.returned = Ticks();
    const auto sync = os::OpenKey(os::Root::Users, sync_path);
    const auto stamp = os::QueryValue(sync, u"Stamp", 8);
    if (stamp.status == os::QueryStatus::Ok && stamp.bytes.size() == 8) {
        for (int i = 7; i >= 0; --i) run.stamp = (run.stamp << 8) | stamp.bytes[i];
    }
    return run;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 50;
    if (runs < 1) {
        std::fputs("usage: bench_begin_roundtrip [RUNS]\n", stderr);
        return 64;
    }
    if (!os::EnablePrivilege(u"SeBackupPrivilege") || !os::EnablePrivilege(u"SeRestorePrivilege")) {
        std::fprintf(stderr, "%s: the backup and restore privileges are not available\n", kProgram);
        return 1;
    }
    const WString file = HiveFile();
    const WString mount = *vsb::MountName(kBox);
    const WString sync_path = *vsb::SyncKeyPath(kBox);
    // A run that was cut short leaves its mount in the server; it is of no use to this run.
    (void)os::UnloadHive(mount);
    if (!WriteTemplateHive(file) || !os::LoadHive(mount, file)) {
        std::fprintf(stderr, "%s: could not mount a template hive as HKEY_USERS\\%s\n", kProgram,
                     vsb::NarrowAscii(mount).c_str());
        return 1;
    }
    vsb::CreateSyncKeys(kBox);

    // The first start of a program under a fresh server loads more than the later ones.
    (void)RunOnce(sync_path);
    std::vector<double> report_to_return, whole;
    int failed = 0, slow = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = RunOnce(sync_path);
        if (run.result != 0 || run.stamp == 0) {
            ++failed;
            continue;
        }
        report_to_return.push_back(TicksToMs(run.returned - run.stamp));
        whole.push_back(TicksToMs(run.returned - run.called));
        slow += report_to_return.back() >= vsb::kStartupPassMs;
    }

    vsb::ClearStartupValues(kBox);
    const bool unloaded = os::UnloadHive(mount);
    ::DeleteFileW(os::win32::AsWide(file));

    std::printf("%s: %d runs of StartLauncher with a launcher that answers at once, %d failed\n",
                kProgram, runs, failed);
    if (!report_to_return.empty()) {
        vsb::bench::PrintSummary(kProgram, "launcher's StartupInfo write -> result", "ms",
                                 report_to_return);
        vsb::bench::PrintSummary(kProgram, "whole call, launcher start included", "ms", whole);
        std::printf("%s: runs of %u ms or more (a whole pass): %d\n", kProgram,
                    static_cast<unsigned>(vsb::kStartupPassMs), slow);
    }
    if (!unloaded) std::fprintf(stderr, "%s: the hive did not unmount\n", kProgram);
    std::fflush(stdout);
    return failed == 0 && unloaded ? 0 : 1;
}
