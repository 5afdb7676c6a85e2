#include "boxes/startup_wait.h"

namespace vsb {

std::optional<std::uint32_t> ReportNumber(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kStartupReportBytes) return std::nullopt;
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) number |= std::uint32_t{bytes[i]} << (8 * i);
    return number;
}

StartupOutcome WaitForStartup(StartupChannel& channel) {
    bool watching = false;
    bool started = false;
    for (int pass = 0; pass < kStartupPasses; ++pass) {
        const std::uint64_t pass_end = channel.NowMs() + kStartupPassMs;
        if (!watching) watching = channel.Watch();
        if (!watching) continue;
        if (!started) {
            if (!channel.StartLauncher()) return StartupOutcome::LaunchFailed;
            started = true;
        }
        for (;;) {
            const std::uint64_t now = channel.NowMs();
            const auto left = static_cast<std::uint32_t>(pass_end > now ? pass_end - now : 0);
            const Wake wake = channel.Wait(left);
            // Watch again before reading: a report written just after the read then wakes the
            // next wait at once instead of being found only when that wait times out.
            watching = channel.Watch();
            if (const auto report = channel.ReadReport()) {
                return *report == 1 ? StartupOutcome::Succeeded : StartupOutcome::Refused;
            }
            // A change without a report (another value, a subkey) keeps the pass going.
            if (wake != Wake::Signalled || !watching || channel.NowMs() >= pass_end) break;
        }
    }
    return started ? StartupOutcome::NoReport : StartupOutcome::NeverWatched;
}

}  // namespace vsb
