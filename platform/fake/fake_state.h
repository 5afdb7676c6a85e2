#pragma once
// Shared state of the in-memory platform; private to platform/fake/.
#include <map>
#include <memory>

#include "platform/fake/fake_platform.h"

namespace vsb::fake::detail {

// Case-insensitive key for names and paths, as the registry and NTFS compare them.
WString Fold(WStringView text);

struct Key {
    WString name;
    std::map<WString, std::unique_ptr<Key>> children;  // by folded name
    std::vector<std::pair<WString, Value>> values;     // in creation order
    bool deny_full_access = false;
    WString hive_file;  // set on the root of a mounted hive
};

struct OpenKey {
    os::Root root;
    WString path;  // as opened
};

struct Notification {
    os::Root root;
    WString path;
    std::uintptr_t event;
};

struct FileEntry {
    WString path;  // as created
    bool directory = false;
    std::string content;
};

struct State {
    // operations
    std::vector<std::string> log;
    std::vector<std::string> fail_prefixes;
    std::uint64_t op_count = 0;
    std::uint64_t fail_nth = 0;
    std::uintptr_t next_handle = 16;

    // registry
    Key hklm, hku;
    std::map<std::uintptr_t, OpenKey> keys;
    std::map<std::uintptr_t, bool> events;  // signalled?
    std::vector<Notification> notifications;
    std::function<void(os::Root, const WString&)> on_change;

    // files
    std::map<WString, FileEntry> files;  // by folded path
    std::vector<WString> deleted;
    std::set<WString> locked;            // folded paths of hive files in use
    std::map<std::uintptr_t, WString> open_files;
    WString module_path, system_dir, windows_dir;

    // console
    std::vector<Printed> output;
    std::deque<WString> input;
    bool input_is_console = false;
    bool output_is_console = true;
    int key_waits = 0;
    std::uint16_t attribute = 7;
    WString title;
    bool close_present = true;
    std::deque<bool> confirm_answers;
    std::vector<std::pair<WString, WString>> confirm_boxes;
    std::deque<std::optional<WString>> dialog_answers;
    int dialogs = 0;
    WString locale;
    void (*interrupt_handler)(int) = nullptr;
    std::optional<int> exit_code;

    // token
    std::set<WString> held, enabled;  // folded names

    // processes
    std::function<bool(const StartedProcess&)> on_start;
    std::vector<StartedProcess> started;
    std::vector<ProcessInfo> processes;
    std::uint32_t pid = 4242;
    bool fail_process_snapshot = false;
    std::optional<std::vector<os::ModuleEntry>> modules;

    std::uint64_t now_ms = 0;
    std::multimap<std::uint64_t, std::function<void()>> scheduled;
};

State& S();

// Logs an operation and tells whether it must fail (by prefix or by number).
[[nodiscard]] bool Fails(const std::string& entry);
std::string RootName(os::Root root);
std::string Narrow(WStringView text);
std::uintptr_t NewHandle();

// Registry helpers for the file fake (hive load/save).
Key* FindKey(os::Root root, WStringView path);
void NotifyChange(os::Root root, WStringView key_path);

// Files helpers for the registry fake.
FileEntry* FindFile(WStringView path);
bool ParentExists(WStringView path);

// Restores the system information and trust library fakes (sysinfo_fake.cpp).
void ResetSelfCheckFakes();

}  // namespace vsb::fake::detail
