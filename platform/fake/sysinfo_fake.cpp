/*
 * Fakes the system information calls over a private state that starts from one default
 * configuration and returns to it through the reset functions. Setters replace parts of that
 * state, and the os functions read it back. The adapter query copies a sized call: it records each
 * capacity offered, reports the needed size when the buffer is too small, and can grow that size
 * on each call.
 */
#include "platform/fake/fake_selfcheck.h"
#include "platform/fake/fake_state.h"
#include "platform/sysinfo.h"

namespace vsb::fake {

namespace {

// One gibibyte, 2^30 bytes.
constexpr std::uint64_t kGb = std::uint64_t{1} << 30;

struct SysinfoState {
    std::optional<os::OsVersion> version = os::OsVersion{6, 1, 7601, 2, 1};
    std::uint32_t processors = 1;
    os::MemoryStatus memory{4 * kGb, 2 * kGb, 8192 * kGb};
    std::map<char, Drive> drives{{'C', Drive{3, os::DiskSpace{100 * kGb, 40 * kGb}}}};
    bool critical_errors_fail = false;
    std::vector<os::AdapterInfo> adapters;
    std::uint32_t adapter_bytes = 640;
    std::uint32_t adapter_growth = 0;
    std::vector<std::uint32_t> adapter_capacities;
};

SysinfoState& Sys() {
    static SysinfoState state;
    return state;
}

// Only an uppercase letter and a colon count: "C:" gives 'C', while "c:" or "C:\\" give '\0',
// which matches no seeded letter drive.
char LetterOf(WStringView root) {
    return root.size() == 2 && root[1] == u':' && root[0] >= u'A' && root[0] <= u'Z'
               ? static_cast<char>(root[0])
               : '\0';
}

}  // namespace

void detail::ResetSysinfoFake() {
    Sys() = SysinfoState{};
}
// Clears both self-check fakes together, so a test starts from the defaults for versions, drives,
// adapters and trust.
void detail::ResetSelfCheckFakes() {
    ResetSysinfoFake();
    ResetTrustFake();
}

void SetOsVersion(std::optional<os::OsVersion> version) {
    Sys().version = version;
}
void SetProcessorCount(std::uint32_t count) {
    Sys().processors = count;
}
void SetMemoryStatus(os::MemoryStatus status) {
    Sys().memory = status;
}
void SetDrives(std::map<char, Drive> drives) {
    Sys().drives = std::move(drives);
}
bool CriticalErrorsFail() {
    return Sys().critical_errors_fail;
}
// needed_bytes is the size the next query demands before any growth.
void SetAdapters(std::vector<os::AdapterInfo> adapters, std::uint32_t needed_bytes) {
    Sys().adapters = std::move(adapters);
    Sys().adapter_bytes = needed_bytes;
}
void GrowAdapterListPerQuery(std::uint32_t bytes) {
    Sys().adapter_growth = bytes;
}
const std::vector<std::uint32_t>& AdapterQueryCapacities() {
    return Sys().adapter_capacities;
}

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake;
using vsb::fake::detail::Fails;
using vsb::fake::detail::Narrow;

std::optional<OsVersion> GetOsVersion() {
    if (Fails("GetOsVersion")) return std::nullopt;
    return Sys().version;
}

std::uint32_t ProcessorCount() {
    (void)Fails("ProcessorCount");
    return Sys().processors;
}

MemoryStatus GetMemoryStatus() {
    (void)Fails("GetMemoryStatus");
    return Sys().memory;
}

void FailCriticalErrors() {
    (void)Fails("FailCriticalErrors");
    Sys().critical_errors_fail = true;
}

std::uint32_t DriveType(WStringView root) {
    if (Fails("DriveType " + Narrow(root))) return 0;
    const auto it = Sys().drives.find(LetterOf(root));
    // A root that is not seeded gives 1, not the failure value 0.
    return it == Sys().drives.end() ? 1 : it->second.type;
}

std::optional<DiskSpace> GetDiskSpace(WStringView root) {
    if (Fails("GetDiskSpace " + Narrow(root))) return std::nullopt;
    const auto it = Sys().drives.find(LetterOf(root));
    return it == Sys().drives.end() ? std::nullopt : it->second.space;
}

AdapterQuery QueryAdapters(std::uint32_t capacity_bytes) {
    auto& s = Sys();
    // The capacity is recorded before any check, so failed and too-small calls show up in
    // AdapterQueryCapacities too.
    s.adapter_capacities.push_back(capacity_bytes);
    AdapterQuery result;
    const std::uint32_t needed = s.adapter_bytes;
    // The growth is applied after reading, so the first call sees the set size: with 640 and
    // growth 100, calls need 640, 740, 840.
    s.adapter_bytes += s.adapter_growth;
    // An empty adapter list returns the default result, as a forced failure does.
    if (Fails("QueryAdapters " + std::to_string(capacity_bytes)) || s.adapters.empty()) {
        return result;
    }
    if (capacity_bytes < needed) {
        result.status = AdapterQuery::Status::BufferOverflow;
        result.needed_bytes = needed;
        return result;
    }
    result.status = AdapterQuery::Status::Ok;
    result.adapters = s.adapters;
    return result;
}

}  // namespace vsb::os
