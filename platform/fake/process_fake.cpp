/*
 * Fakes the process calls over shared state reached through S(). Setters seed a process list, the
 * current pid, a module list and a snapshot failure switch, and the os functions read that state
 * back. StartProcess asks a registered program whether a start succeeds, else falls back to
 * whether the file exists, and keeps only successful starts for StartedProcesses. Each os call
 * first hands a description to Fails, and a true result forces the failure return.
 */
#include "platform/fake/fake_state.h"
#include "platform/process.h"

namespace vsb::fake {

using namespace detail;

void OnStartProcess(std::function<bool(const StartedProcess&)> program) {
    S().on_start = std::move(program);
}
const std::vector<StartedProcess>& StartedProcesses() { return S().started; }
void SetProcesses(std::vector<ProcessInfo> processes) { S().processes = std::move(processes); }
void SetCurrentProcessId(std::uint32_t pid) { S().pid = pid; }
void FailProcessSnapshot(bool fail) { S().fail_process_snapshot = fail; }
void SetModules(std::optional<std::vector<os::ModuleEntry>> modules) {
    S().modules = std::move(modules);
}

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake;
using namespace vsb::fake::detail;

std::uint32_t CurrentProcessId() { return S().pid; }

bool StartProcess(WStringView application, WStringView command_line) {
    // The description joins application and command line with " |", so a forced failure can be
    // aimed at one exact start.
    if (Fails("StartProcess " + Narrow(application) + " |" + Narrow(command_line))) return false;
    StartedProcess started{WString(application), WString(command_line)};
    // No program registered: only an existing file can be started.
    const bool ok = S().on_start ? S().on_start(started) : fake::FileExists(application);
    // Only successful starts are recorded, so StartedProcesses never lists a rejected one.
    if (ok) S().started.push_back(std::move(started));
    return ok;
}

std::optional<std::vector<std::uint32_t>> SnapshotProcessIds() {
    if (Fails("SnapshotProcessIds") || S().fail_process_snapshot) return std::nullopt;
    std::vector<std::uint32_t> ids;
    // Ids come out in the order the processes were seeded.
    for (const auto& p : S().processes) ids.push_back(p.pid);
    return ids;
}

bool CanOpenForInjection(std::uint32_t pid) {
    if (Fails("CanOpenForInjection " + std::to_string(pid))) return false;
    for (const auto& p : S().processes) {
        // The first entry with this pid decides; an unknown pid cannot be opened.
        if (p.pid == pid) return p.opens_for_injection;
    }
    return false;
}

std::optional<WString> ProcessImageName(std::uint32_t pid, bool full, std::size_t capacity) {
    if (Fails("ProcessImageName " + std::to_string(pid))) return std::nullopt;
    for (const auto& p : S().processes) {
        // Entries without an image path, or with an empty one, are passed over as if absent.
        if (p.pid != pid || !p.image_path || p.image_path->empty()) continue;
        WString name = *p.image_path;
        // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is kept;
        // "C:\\a\\b.exe" becomes "b.exe".
        if (!full) name = name.substr(name.rfind(u'\\') + 1);
        // One unit is left for the terminator: "b.exe" with capacity 4 becomes "b.e".
        if (name.size() >= capacity) name.resize(capacity - 1);  // truncated as the call does
        return name;
    }
    return std::nullopt;
}

std::optional<std::vector<ModuleEntry>> SnapshotOwnModules() {
    if (Fails("SnapshotOwnModules")) return std::nullopt;
    // An unset optional makes the snapshot fail just like a forced failure.
    return S().modules;
}

}  // namespace vsb::os
