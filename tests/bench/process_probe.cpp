// Looks at another process from outside, for the soak: how many handles it holds and how much
// private memory it commits.
//   process_probe NAME.exe|PID
// Prints one line
//   "pid=<pid> handles=<n> dialog_mru_keys=<n> private_bytes=<n> working_set=<n>".
// The handle count comes from the system's handle list: Wine's GetProcessHandleCount always
// answers 0. dialog_mru_keys counts the handles among them to the open-file dialog's
// ComDlg32\LastVisitedMRU key: Wine's comdlg32 leaves one open after every file chosen, so a
// leak check of the caller has to tell them apart.
// Exit 2 when no process or more than one has that name, 1 when a figure cannot be read.
// clang-format off
// The gateway before any other system header.
#include "platform/win32/windows_api.h"
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on

#include "tests/wine/system_handles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<DWORD> ProcessesNamed(const wchar_t* name) {
    std::vector<DWORD> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (::_wcsicmp(entry.szExeFile, name) == 0) found.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return found;
}

using NtQueryObjectFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// The name or the type name of a handle's object; empty when it cannot be read.
std::wstring ObjectText(NtQueryObjectFn query, HANDLE object, ULONG what) {
    struct Text {
        USHORT length, maximum;
        PWSTR buffer;
    };
    alignas(8) std::uint8_t buffer[4096];
    ULONG needed = 0;
    if (query(object, what, buffer, sizeof buffer, &needed) < 0) return {};
    const auto* text = reinterpret_cast<const Text*>(buffer);
    return text->buffer ? std::wstring(text->buffer, text->length / sizeof(wchar_t))
                        : std::wstring();
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           ::_wcsicmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

struct Handles {
    std::size_t total = 0;
    std::size_t dialog_mru_keys = 0;
};

std::optional<Handles> CountHandles(DWORD pid, HANDLE process) {
    constexpr ULONG kObjectNameInformation = 1;
    constexpr ULONG kObjectTypeInformation = 2;
    const auto query_object = reinterpret_cast<NtQueryObjectFn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    const auto held = vsb::testing::SystemHandlesOf(pid);
    if (query_object == nullptr || !held) return std::nullopt;
    Handles handles;
    handles.total = held->size();
    for (HANDLE value : *held) {
        HANDLE copy = nullptr;
        if (!::DuplicateHandle(process, value, ::GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            continue;
        // Only keys are asked for their names: a name query can block on some pipes.
        if (ObjectText(query_object, copy, kObjectTypeInformation) == L"Key" &&
            EndsWithNoCase(ObjectText(query_object, copy, kObjectNameInformation),
                           L"\\ComDlg32\\LastVisitedMRU"))
            ++handles.dialog_mru_keys;
        ::CloseHandle(copy);
    }
    return handles;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: process_probe NAME.exe|PID\n", stderr);
        return 64;
    }
    DWORD pid = 0;
    if (std::iswdigit(argv[1][0])) {
        pid = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    } else {
        const auto found = ProcessesNamed(argv[1]);
        if (found.size() != 1) {
            std::fprintf(stderr, "process_probe: %zu processes named %ls\n", found.size(), argv[1]);
            return 2;
        }
        pid = found.front();
    }
    const HANDLE process = ::OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, pid);
    if (process == nullptr) {
        std::fprintf(stderr, "process_probe: process %lu does not open\n", pid);
        return 2;
    }
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    const BOOL have_memory = ::GetProcessMemoryInfo(
        process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    const auto handles = CountHandles(pid, process);
    ::CloseHandle(process);
    if (!have_memory || !handles) {
        std::fprintf(stderr, "process_probe: no figures for process %lu\n", pid);
        return 1;
    }
    std::printf("pid=%lu handles=%zu dialog_mru_keys=%zu private_bytes=%llu working_set=%llu\n",
                pid, handles->total, handles->dialog_mru_keys,
                static_cast<unsigned long long>(memory.PrivateUsage),
                static_cast<unsigned long long>(memory.WorkingSetSize));
    std::fflush(stdout);
    return 0;
}
