#pragma once
// The product's layout: registry key paths, restore root, box directories and hive files,
// clone directory and launcher; the install-state test and the reading of the restore root.
//
// Every composed path is returned only when it fits its buffer: 255 units for a key path,
// 259 for a file path. A path that would not fit is refused (empty optional), never cut.
#include <array>
#include <optional>

#include "platform/text.h"

namespace vsb {

inline constexpr std::size_t kMaxKeyPath = kKeyPathCapacity - 1;  // 255
inline constexpr std::size_t kMaxPath = kPathCapacity - 1;        // 259
inline constexpr std::size_t kMaxBoxName = 16;

inline constexpr WStringView kBoxHiveName = u"RegHive.hiv";
inline constexpr WStringView kUpdateHiveName = u"UpdateRegHive.hiv";
inline constexpr WStringView kDefaultBox = u"DefaultBox";

// Subkeys of the product's Registry key, the template saved into every new box hive file.
inline constexpr std::array<WStringView, 4> kRegistryTemplateKeys{u"ROOT", u"USER", u"MACHINE",
                                                                  u"CONFIG"};
// Direct subkeys of a box key, in creation order.
inline constexpr std::array<WStringView, 9> kBoxSubkeys{u"View",  u"Restore",  u"CleanUp",
                                                        u"Begin", u"Stop",     u"File",
                                                        u"Limit", u"Resource", u"Software"};
// System libraries copied into the clone directory, and the names of their copies.
struct ClonedLibrary {
    WStringView system_name;
    WStringView clone_name;
};
inline constexpr std::array<ClonedLibrary, 4> kClonedLibraries{{
    {u"kernel32.dll", u"clone_kernel32.dll"},
    {u"fltlib.dll", u"clone_fltlib.dll"},
    {u"shell32.dll", u"clone_shell32.dll"},
    {u"advapi32.dll", u"clone_advapi32.dll"},
}};

// Joins `first` and `rest` with "\" between them (no second "\" after a part that already
// ends in one) when the result has at most `max_length` units.
//   JoinPath(259, u"C:\\SandBox", {u"DefaultBox"}) => u"C:\\SandBox\\DefaultBox"
//   JoinPath(259, u"C:\\", {u"CloneAPI"})          => u"C:\\CloneAPI"
[[nodiscard]] std::optional<WString> JoinPath(std::size_t max_length, WStringView first,
                                              std::initializer_list<WStringView> rest);

// u"SOFTWARE\\VantrelSandbox"
[[nodiscard]] WString ProductKeyPath();
// Product key path, "\", `subpath`:  u"Config" => u"SOFTWARE\\VantrelSandbox\\Config"
[[nodiscard]] std::optional<WString> ProductSubkeyPath(WStringView subpath);
// u"SOFTWARE\\VantrelSandbox\\SandBox\\" + box
[[nodiscard]] std::optional<WString> BoxKeyPath(WStringView box);
// Below HKEY_USERS: u"SandBox_" + box, and that + u"\\SYNC".
[[nodiscard]] std::optional<WString> MountName(WStringView box);
[[nodiscard]] std::optional<WString> SyncKeyPath(WStringView box);

// Restore root from the system directory: its first three units, then "SandBox".
//   u"D:\\WINNT\\system32" => u"D:\\SandBox"
[[nodiscard]] WString RestoreRootFromSystemDirectory(WStringView system_directory);
// Box directory (root\box), box hive file (root\box\RegHive.hiv), update hive file.
[[nodiscard]] std::optional<WString> BoxDirectory(WStringView root, WStringView box);
[[nodiscard]] std::optional<WString> BoxHiveFile(WStringView root, WStringView box);
[[nodiscard]] std::optional<WString> UpdateHiveFile(WStringView root, WStringView box);

// The executable's path without its last component, as PathRemoveFileSpecW leaves it.
//   u"C:\\Tools\\Controller.exe" => u"C:\\Tools";  u"C:\\Controller.exe" => u"C:\\"
[[nodiscard]] WString DirectoryOfModule(WStringView module_path);
// controller directory\CloneAPI, a clone file below it, controller directory\Launcher.exe.
[[nodiscard]] std::optional<WString> CloneDirectory(WStringView controller_directory);
[[nodiscard]] std::optional<WString> LauncherPath(WStringView controller_directory);

// True for a name that is one plain directory name: 1 to 16 units, not "." or "..", none of
// the characters a file name cannot hold (control characters, <>:"/\|?*), and not ending in
// a dot or a space, which Windows would strip.
[[nodiscard]] bool IsPlainBoxName(WStringView box);
// True for a restore root that is a directory below a drive root: "X:\" followed by at least
// one plain component, no "." or ".." components, nothing a path cannot hold.
//   u"C:\\SandBox" => true; u"C:\\" => false; u"SandBox" => false; u"C:\\a\\..\\b" => false
[[nodiscard]] bool IsSafeRestoreRoot(WStringView root);

// True for a full directory path: a drive root "X:\" with optional components, or a UNC
// path "\\server\share...". Anything else would be resolved against the current drive or
// directory.
//   u"C:\\Tools" => true; u"C:\\" => true; u"\\\\srv\\share" => true
//   u"" => false; u"Tools" => false; u"\\Tools" => false; u"C:Tools" => false
[[nodiscard]] bool IsFullDirectoryPath(WStringView path);

// The controller directory from the running module. Empty when it cannot be read.
[[nodiscard]] WString ControllerDirectory();
// CloneAPI beside the running controller. Empty optional when the controller directory is not
// a full path or the result would not fit.
[[nodiscard]] std::optional<WString> ControllerCloneDirectory();

// 1 when the product key opens with full access, else 0. Prints nothing.
[[nodiscard]] int IsInstalled();
// The restore root stored in Config\RestorePath: the string up to its first NUL when the
// value is REG_SZ or REG_EXPAND_SZ, fits 520 bytes and holds a NUL; otherwise empty.
[[nodiscard]] WString ReadRestoreRoot();

}  // namespace vsb
