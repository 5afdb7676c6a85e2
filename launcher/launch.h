#pragma once
// Launcher.exe's side of the start-up report: it takes the box name from its command line,
// reads the program path the controller left in the box's SYNC key, starts that program and
// answers in the same key. It confines nothing.
#include <optional>

#include "platform/text.h"

namespace vsb::launcher {

// The box that a launcher command line names: exactly one space, then a plain box name.
//   u" DefaultBox" => u"DefaultBox";  u"DefaultBox" => empty;  u"  DefaultBox" => empty;
//   u" ..\\x" => empty
[[nodiscard]] std::optional<WString> BoxOfCommandLine(WStringView command_line);

// Runs the launcher for `command_line`. Starts the program named by StartupPath in
// HKEY_USERS\SandBox_<box>\SYNC (application name that path, no shell) and writes StartupInfo
// there as REG_DWORD 1. When anything fails it writes 0 instead wherever a SYNC key can be
// addressed (for a malformed command line, the box that the trimmed text names, if any) and
// prints one red line saying what failed. Returns the exit code: 0 on success, 1 on failure.
int RunLauncher(WStringView command_line);

}  // namespace vsb::launcher
