#pragma once
// The handles a process holds, read from the system's handle list: Wine's
// GetProcessHandleCount always answers 0, so tests and the soak's probe count them here.
// clang-format off
#include "platform/win32/windows_api.h"
// clang-format on

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vsb::testing {

// Handle values that process `pid` holds; empty optional when the list cannot be read. The
// extended list is used: it carries full process ids, the short one cuts them to 16 bits.
inline std::optional<std::vector<HANDLE>> SystemHandlesOf(DWORD pid) {
    struct Entry {
        PVOID object;
        ULONG_PTR owner_pid;
        ULONG_PTR value;
        ULONG access;
        USHORT back_trace, type;
        ULONG attributes, reserved;
    };
    struct List {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kSystemExtendedHandleInformation = 64;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004u);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return std::nullopt;
    std::vector<std::uint8_t> buffer(1 << 18);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemExtendedHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
            continue;
        }
        if (status < 0) return std::nullopt;
        const auto* list = reinterpret_cast<const List*>(buffer.data());
        std::vector<HANDLE> handles;
        for (ULONG_PTR i = 0; i < list->count; ++i) {
            if (list->entries[i].owner_pid == pid)
                handles.push_back(reinterpret_cast<HANDLE>(list->entries[i].value));
        }
        return handles;
    }
}

}  // namespace vsb::testing
