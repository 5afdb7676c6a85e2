#pragma once
// The start-up wait of a Begin: the controller starts the launcher and waits for its report in
// the SYNC key. The decisions live here, over a small channel that Begin builds from the
// registry, an event and process creation, and that tests script.
#include <cstdint>
#include <optional>
#include <span>

namespace vsb {

inline constexpr int kStartupPasses = 20;
inline constexpr std::uint32_t kStartupPassMs = 500;
// Largest report that is read; a larger value counts as no report.
inline constexpr std::size_t kStartupReportBytes = 4;

enum class Wake { Signalled, TimedOut, Failed };

// What the wait needs of the system.
class StartupChannel {
  public:
    virtual ~StartupChannel() = default;
    // Registers one notification for a change of the SYNC key's values or direct subkeys.
    // False when it could not be registered.
    [[nodiscard]] virtual bool Watch() = 0;
    // Waits up to `milliseconds` for the registered change, then clears the event.
    virtual Wake Wait(std::uint32_t milliseconds) = 0;
    // The report read into at most 4 bytes, as ReportNumber gives it; empty when it is absent,
    // larger than 4 bytes or unreadable.
    [[nodiscard]] virtual std::optional<std::uint32_t> ReadReport() = 0;
    // Starts the launcher. False when the process could not be created.
    [[nodiscard]] virtual bool StartLauncher() = 0;
    // A monotonic clock in milliseconds, the one the waits run on.
    [[nodiscard]] virtual std::uint64_t NowMs() = 0;
};

enum class StartupOutcome {
    Succeeded,     // the launcher reported 1
    Refused,       // the launcher reported another number
    NoReport,      // the launcher ran but no report came within the passes
    NeverWatched,  // no pass could register its notification; the launcher was not started
    LaunchFailed,  // the launcher could not be started
};

// The value's bytes as a little-endian number with missing bytes zero; empty when there are
// more than 4.   {1,0,0,0} => 1;  {'1',0,0,0} => 0x31;  {} => 0;  8 bytes => empty
[[nodiscard]] std::optional<std::uint32_t> ReportNumber(std::span<const std::uint8_t> bytes);

// Runs at most 20 passes of at most 500 ms each. The first pass that registers its
// notification starts the launcher, so the launcher's first write already wakes the wait.
// A report ends the wait as soon as it is written; a change that brings no report does not end
// the pass early: the pass waits out what is left of its 500 ms. A pass whose registration
// fails ends at once.
[[nodiscard]] StartupOutcome WaitForStartup(StartupChannel& channel);

}  // namespace vsb
