/*
 * Runs the conflict scan through the os layer: process ids from one snapshot, then this process's
 * modules. Each finding is printed as a red line. ScanProcesses and ScanModules each report
 * whether they printed anything, and CheckEnvironment adds one warning for each scan that did.
 * Both scans run whenever the process snapshot succeeds.
 */
#include "selfcheck/environment.h"

#include "console/print.h"
#include "platform/process.h"
#include "selfcheck/signature.h"

namespace vsb {

namespace {

WString Decimal(std::uint32_t value) {
    // The value is taken as signed 32-bit, as "%d" shows it: 4294967295 prints as "-1".
    return Widen(std::to_string(static_cast<std::int32_t>(value)));
}

// True when at least one process was reported.
bool ScanProcesses(const std::vector<std::uint32_t>& process_ids) {
    const std::uint32_t own = os::CurrentProcessId();
    int reported = 0;
    for (const std::uint32_t pid : process_ids) {
        if (pid == own || pid == 0) continue;
        // A process that opens with the needed access is no conflict; only refused ones are
        // reported.
        if (os::CanOpenForInjection(pid)) continue;
        // "Unknown" survives a failed lookup, because GetProcessImageName leaves the buffer
        // untouched when it returns 0.
        WString image = u"Unknown";
        (void)GetProcessImageName(pid, image, kPathCapacity, true);
        PrintColorW(u"[Process]  \tPID = [" + Decimal(pid) + u"] ImagePath = [" + image + u"]\r\n",
                    kBrightRed);
        ++reported;
    }
    return reported != 0;
}

// True when at least one module was reported.
bool ScanModules() {
    const auto modules = os::SnapshotOwnModules();
    // A failed module snapshot counts as no finding. This differs from a failed process snapshot,
    // which makes CheckEnvironment return -1.
    if (!modules) return false;
    int reported = 0;
    for (const auto& module : *modules) {
        if (module.is_main_executable) continue;
        // Only catalog-signed modules pass; every other signature class is reported.
        if (ClassifyModuleSignature(module.path) == kSignatureCatalog) continue;
        PrintColorW(u"[Module]   \tName = [" + module.name + u"]\r\n           \tImagePath = [" +
                        module.path + u"]\r\n",
                    kBrightRed);
        ++reported;
    }
    return reported != 0;
}

}  // namespace

int GetProcessImageName(std::uint32_t process_id, WString& buffer, std::size_t capacity,
                        bool full) {
    auto name = os::ProcessImageName(process_id, full, capacity);
    if (!name) return 0;
    buffer = std::move(*name);
    return 1;
}

int CheckEnvironment() {
    PrintColorW(u"Checking environment...Please wait for a moment...\r\n\r\n", kBrightCyan);
    PrintPlain(u"Checking process...\r\n\r\n");
    const auto processes = os::SnapshotProcessIds();
    // Returns before any process line, and the module scan never runs.
    if (!processes) return -1;
    int result = 0;
    if (ScanProcesses(*processes)) {
        PrintColorW(u"\r\nVantrel-SandBox may not work well with this(these) process!\r\n\r\n",
                    kBrightRed);
        result = -1;
    }
    PrintPlain(u"Checking module...\r\n\r\n");
    if (ScanModules()) {
        PrintColorW(u"\r\nVantrel-SandBox may not work well with this(these) module!\r\n\r\n",
                    kBrightRed);
        result = -1;
    }
    return result;
}

}  // namespace vsb
