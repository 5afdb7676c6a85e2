#pragma once
// Files and directories service: creation, deletion, copy and move with the flags the product
// needs, and the directories the system reports. Paths are full Windows paths.
#include "platform/text.h"

namespace vsb::os {

// CreateDirectoryW without security attributes. False when it exists or cannot be created.
bool MakeDirectory(WStringView path);
// DeleteFileW. False when the file is missing or cannot be deleted.
bool RemoveFile(WStringView path);
// CopyFileW with fail-if-exists: never overwrites.
bool CopyFileNoOverwrite(WStringView source, WStringView target);
// MoveFileExW with MOVEFILE_REPLACE_EXISTING only.
[[nodiscard]] bool MoveFileReplace(WStringView source, WStringView target);
// The shell's silent recursive delete of a directory (FO_DELETE, FOF_SILENT |
// FOF_NOCONFIRMATION | FOF_NOERRORUI, no recycle bin). True when the shell reported success.
bool ShellDeleteDirectory(WStringView path);

enum class PathKind { Missing, File, Directory };
[[nodiscard]] PathKind GetPathKind(WStringView path);
// Size in bytes of a file; 0 when missing.
[[nodiscard]] unsigned long long FileSize(WStringView path);

// Full path of the controller's own executable (GetModuleFileNameW of no module, 260 units).
[[nodiscard]] WString ModulePath();
// GetSystemDirectoryW / GetWindowsDirectoryW into 260 units; empty on failure.
[[nodiscard]] WString SystemDirectory();
[[nodiscard]] WString WindowsDirectory();

}  // namespace vsb::os
