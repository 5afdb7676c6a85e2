#pragma once
// Processes service: starting a program, the process and module snapshots, access probes and
// image names. Snapshot and process handles live only inside these calls.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace vsb::os {

[[nodiscard]] std::uint32_t CurrentProcessId();

// Starts `application` with `command_line` (CreateProcessW, no shell, no inherited handles,
// window shown normally, the controller's environment and directory) and closes the process
// and thread handles at once. False when the process could not be created.
[[nodiscard]] bool StartProcess(WStringView application, WStringView command_line);

// Process ids of a process snapshot; empty optional when the snapshot cannot be taken.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> SnapshotProcessIds();
// True when process `pid` opens with PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION |
// PROCESS_VM_WRITE (the handle is closed again at once).
[[nodiscard]] bool CanOpenForInjection(std::uint32_t pid);
// Image path (full) or base name of process `pid`, read within `capacity` units. Empty optional
// when the process cannot be opened for query and read, or the name is empty.
[[nodiscard]] std::optional<WString> ProcessImageName(std::uint32_t pid, bool full,
                                                      std::size_t capacity);

struct ModuleEntry {
    bool is_main_executable = false;  // hModule equals GetModuleHandleW(nullptr)
    WString name;                     // szModule
    WString path;                     // szExePath
};
// Modules of the controller's own process; empty optional when the snapshot cannot be taken.
[[nodiscard]] std::optional<std::vector<ModuleEntry>> SnapshotOwnModules();

}  // namespace vsb::os
