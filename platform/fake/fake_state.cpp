/*
 * Holds the one process-wide State behind every fake, plus the bookkeeping that each seam call
 * goes through. Fails logs the call, counts it and decides whether it fails on purpose. NewHandle
 * hands out handle values, and Reset rebuilds the default machine. State persists from call to
 * call until Reset assigns a fresh one.
 */
#include "platform/fake/fake_state.h"

namespace vsb::fake {

namespace detail {

// Adds 32 to ASCII A–Z and to Latin-1 0xC0–0xDE except 0xD7. Other characters keep their case, so
// 'É' and 'é' compare equal but capitals beyond Latin-1 do not.
WString Fold(WStringView text) {
    WString out(text);
    for (auto& c : out) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 32;
    }
    return out;
}

State& S() {
    static State state;
    return state;
}

// Every call is logged and counted, even one that then fails. The numbered failure hits exactly
// one count, while a prefix keeps failing every later matching entry.
bool Fails(const std::string& entry) {
    auto& s = S();
    s.log.push_back(entry);
    ++s.op_count;
    if (s.fail_nth != 0 && s.op_count == s.fail_nth) return true;
    for (const auto& prefix : s.fail_prefixes) {
        if (entry.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

std::string RootName(os::Root root) { return root == os::Root::LocalMachine ? "HKLM" : "HKU"; }

std::string Narrow(WStringView text) { return NarrowAscii(text); }

// Handles start at 20 and step by 4, so zero is never handed out and no value repeats before
// Reset.
std::uintptr_t NewHandle() { return S().next_handle += 4; }

}  // namespace detail

using namespace detail;

void Reset() {
    // Assigning a fresh State first drops every key, file, queue and failure setting; the
    // directories and privileges below are then rebuilt on that empty state.
    S() = State{};
    auto& s = S();
    s.module_path = u"C:\\Program Files\\Vantrel\\Controller.exe";
    s.system_dir = u"C:\\Windows\\system32";
    s.windows_dir = u"C:\\Windows";
    AddDirectory(u"C:\\Windows\\system32");
    AddDirectory(u"C:\\Program Files\\Vantrel");
    s.title = u"C:\\Program Files\\Vantrel\\Controller.exe";
    for (const char16_t* name :
         {u"SeBackupPrivilege", u"SeChangeNotifyPrivilege", u"SeCreatePagefilePrivilege",
          u"SeDebugPrivilege", u"SeIncreaseBasePriorityPrivilege", u"SeIncreaseQuotaPrivilege",
          u"SeLoadDriverPrivilege", u"SeProfileSingleProcessPrivilege", u"SeRestorePrivilege",
          u"SeSecurityPrivilege", u"SeShutdownPrivilege", u"SeSystemEnvironmentPrivilege",
          u"SeSystemtimePrivilege", u"SeTakeOwnershipPrivilege"}) {
        // Privilege names are stored folded, so lookups ignore case.
        s.held.insert(Fold(name));
    }
    s.modules = std::vector<os::ModuleEntry>{};
    ResetSelfCheckFakes();
}

const std::vector<std::string>& OperationLog() { return S().log; }
void ClearOperationLog() { S().log.clear(); }
void FailOperations(const std::string& prefix) { S().fail_prefixes.push_back(prefix); }
void FailNthOperation(std::uint64_t n) { S().fail_nth = n; }
std::uint64_t OperationCount() { return S().op_count; }
void ClearFailures() {
    S().fail_prefixes.clear();
    S().fail_nth = 0;
}
// Counts only open keys, events and files; started processes do not count.
int OpenHandleCount() {
    const auto& s = S();
    return static_cast<int>(s.keys.size() + s.events.size() + s.open_files.size());
}
std::uint64_t NowMs() { return S().now_ms; }
// Actions scheduled for the same millisecond keep the order in which they were added, as a
// multimap inserts equal keys after the existing ones.
void ScheduleAt(std::uint64_t ms, std::function<void()> action) {
    S().scheduled.emplace(ms, std::move(action));
}

}  // namespace vsb::fake
