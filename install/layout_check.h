#pragma once
// Whether the layout that Install builds really stands, item by item.
#include <vector>

#include "platform/text.h"

namespace vsb {

// True when `file` is a non-empty hive file that mounts: it is loaded under HKEY_USERS by a
// temporary name and unloaded again at once. A hive file of a box that is ON, which the system
// holds mounted as SandBox_<box>, counts as loadable. Needs SeRestorePrivilege enabled.
[[nodiscard]] bool IsLoadableHive(WStringView file, WStringView box);

// What is missing of the layout with the box `box`, in creation order, one readable line per
// item (registry keys with their root, directories and files as paths): the product key,
// Config\RestorePath, the restore root, SandBox, Registry with its four subkeys, the box
// directory with Drive, the loadable box hive file, the box key with its nine subkeys. Items
// below a missing key or directory are not listed again. Empty when everything stands.
// The clone files are not required: a system library may be absent or its old copy in use.
[[nodiscard]] std::vector<WString> MissingLayoutItems(WStringView box);

}  // namespace vsb
