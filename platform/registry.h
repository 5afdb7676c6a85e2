#pragma once
// Registry service: keys under HKEY_LOCAL_MACHINE and HKEY_USERS, values, subkey enumeration,
// tree deletion, hive save/load/unload and change notification. Every call either does its
// whole job or reports failure; no error code crosses this seam.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/handle.h"
#include "platform/text.h"

namespace vsb::os {

enum class Root { LocalMachine, Users };

// Value types as the registry stores them.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct KeyTraits {
    static constexpr RawHandle kEmpty = 0;
    static void Close(RawHandle h) noexcept;  // RegCloseKey; keeps the caller's last error
};
using RegKey = UniqueHandle<KeyTraits>;

// Opens `path` below `root` with full access (KEY_ALL_ACCESS). Empty handle on failure.
[[nodiscard]] RegKey OpenKey(Root root, WStringView path);
// Opens `path` below `root` with the default access of RegOpenKeyW (read for inventories).
[[nodiscard]] RegKey OpenKeyDefault(Root root, WStringView path);
// Creates `path` (and missing parents) below `root` or opens it when it exists (RegCreateKeyW).
[[nodiscard]] RegKey CreateKey(Root root, WStringView path);

enum class QueryStatus { Ok, Missing, TooLarge, Failed };
struct ValueData {
    QueryStatus status = QueryStatus::Failed;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;  // exactly the stored data when status is Ok, else empty
};
// Reads value `name` of `key` into a buffer of `capacity_bytes`. A value larger than that is
// TooLarge and yields no bytes.
[[nodiscard]] ValueData QueryValue(const RegKey& key, WStringView name, std::size_t capacity_bytes);
// Writes value `name` with the given type and bytes. False on failure.
[[nodiscard]] bool SetValue(const RegKey& key, WStringView name, std::uint32_t type,
                            std::span<const std::uint8_t> bytes);
// Deletes value `name`; false when it is missing or cannot be deleted.
bool DeleteValue(const RegKey& key, WStringView name);
// Name of the subkey at `index` when it fits a buffer of `capacity` UTF-16 units with its NUL
// (RegEnumKeyW). Empty optional at the end of the list, and for a name that does not fit.
[[nodiscard]] std::optional<WString> EnumSubkey(const RegKey& key, std::uint32_t index,
                                                std::size_t capacity);
// Deletes `path` below `root` with all its subkeys and values (SHDeleteKeyW).
bool DeleteTree(Root root, WStringView path);

// Saves `key` and everything below it into a new hive file (RegSaveKeyW). Fails when the file
// exists or the backup privilege is not enabled. Wine quirk: a failed save can leave an empty
// file behind, so callers must not trust a file from a failed save.
[[nodiscard]] bool SaveKey(const RegKey& key, WStringView file);
// Mounts hive `file` as HKEY_USERS\`mount_name` (RegLoadKeyW). Needs the restore privilege.
[[nodiscard]] bool LoadHive(WStringView mount_name, WStringView file);
// Unmounts HKEY_USERS\`mount_name` (RegUnLoadKeyW). Fails while a key of the hive is open.
[[nodiscard]] bool UnloadHive(WStringView mount_name);

// A manual-reset event for change notifications.
struct EventTraits {
    static constexpr RawHandle kEmpty = 0;
    static void Close(RawHandle h) noexcept;
};
using Event = UniqueHandle<EventTraits>;

// New manual-reset event, not signalled. Empty handle on failure.
[[nodiscard]] Event CreateManualEvent();
bool ClearEvent(const Event& event);
// Registers one asynchronous notification on `key` itself (not its subtree) for subkeys
// created or deleted and values written or deleted; signals `event` once.
[[nodiscard]] bool NotifyKeyChange(const RegKey& key, const Event& event);
enum class WaitResult { Signalled, TimedOut, Failed };
// Waits up to `milliseconds` for `event`.
WaitResult WaitForEvent(const Event& event, std::uint32_t milliseconds);
// Milliseconds of a clock that never goes back, the one the waits' time-outs run on.
[[nodiscard]] std::uint64_t MonotonicMs();

}  // namespace vsb::os
