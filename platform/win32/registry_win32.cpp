#include "platform/registry.h"

// clang-format off
// The gateway before any other system header.
#include "platform/win32/windows_api.h"
#include "platform/win32/scoped_handle.h"
#include <shlwapi.h>
// clang-format on

#include <algorithm>
#include <limits>

namespace vsb::os {

using win32::FromWide;
using win32::ScopedKey;
using win32::WideZ;

namespace {

HKEY RootKey(Root root) {
    return root == Root::Users ? HKEY_USERS : HKEY_LOCAL_MACHINE;
}

HKEY KeyOf(const RegKey& key) {
    return reinterpret_cast<HKEY>(key.get());
}

HANDLE EventOf(const Event& event) {
    return reinterpret_cast<HANDLE>(event.get());
}

RegKey Adopt(ScopedKey key) {
    return RegKey(reinterpret_cast<RawHandle>(key.release()));
}

// The registry counts sizes in DWORDs; larger requests are clamped rather than wrapped.
DWORD ToDword(std::size_t n) {
    return static_cast<DWORD>(std::min<std::size_t>(n, std::numeric_limits<DWORD>::max()));
}

bool FileExists(const WideZ& path) {
    return ::GetFileAttributesW(path.get()) != INVALID_FILE_ATTRIBUTES;
}

bool UsersHiveExists(WStringView path) {
    const WStringView hive = path.substr(0, path.find(u'\\'));
    if (hive.empty()) return false;
    ScopedKey key;
    return ::RegOpenKeyExW(HKEY_USERS, WideZ(hive).get(), 0, KEY_READ, key.receive()) ==
           ERROR_SUCCESS;
}

}  // namespace

void KeyTraits::Close(RawHandle h) noexcept {
    win32::CloseKeepingLastError([h] { ::RegCloseKey(reinterpret_cast<HKEY>(h)); });
}

void EventTraits::Close(RawHandle h) noexcept {
    win32::CloseKeepingLastError([h] { ::CloseHandle(reinterpret_cast<HANDLE>(h)); });
}

RegKey OpenKey(Root root, WStringView path) {
    ScopedKey key;
    if (::RegOpenKeyExW(RootKey(root), WideZ(path).get(), 0, KEY_ALL_ACCESS, key.receive()) !=
        ERROR_SUCCESS) {
        return {};
    }
    return Adopt(std::move(key));
}

RegKey OpenKeyDefault(Root root, WStringView path) {
    ScopedKey key;
    if (::RegOpenKeyW(RootKey(root), WideZ(path).get(), key.receive()) != ERROR_SUCCESS) return {};
    return Adopt(std::move(key));
}

RegKey CreateKey(Root root, WStringView path) {
    // Wine quirk: Wine creates keys directly below HKEY_USERS, where Windows holds only loaded
    // hives and refuses. A box that is not mounted must not gain a SYNC key there and pass for
    // begun, so the first component has to exist already, on every system.
    if (root == Root::Users && !UsersHiveExists(path)) return {};
    ScopedKey key;
    if (::RegCreateKeyW(RootKey(root), WideZ(path).get(), key.receive()) != ERROR_SUCCESS) {
        return {};
    }
    return Adopt(std::move(key));
}

ValueData QueryValue(const RegKey& key, WStringView name, std::size_t capacity_bytes) {
    ValueData out;
    // Never a null data pointer: with one the call reports the size and succeeds instead of
    // reading, so a zero capacity would pass for a fit.
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(capacity_bytes, 1));
    DWORD type = 0;
    DWORD size = ToDword(capacity_bytes);
    const LSTATUS status =
        ::RegQueryValueExW(KeyOf(key), WideZ(name).get(), nullptr, &type, buffer.data(), &size);
    switch (status) {
        case ERROR_SUCCESS:
            out.status = QueryStatus::Ok;
            out.type = type;
            buffer.resize(size);
            out.bytes = std::move(buffer);
            break;
        case ERROR_FILE_NOT_FOUND:
            out.status = QueryStatus::Missing;
            break;
        case ERROR_MORE_DATA:
            out.status = QueryStatus::TooLarge;
            break;
        default:
            out.status = QueryStatus::Failed;
            break;
    }
    return out;
}

bool SetValue(const RegKey& key, WStringView name, std::uint32_t type,
              std::span<const std::uint8_t> bytes) {
    return ::RegSetValueExW(KeyOf(key), WideZ(name).get(), 0, type, bytes.data(),
                            ToDword(bytes.size())) == ERROR_SUCCESS;
}

bool DeleteValue(const RegKey& key, WStringView name) {
    return ::RegDeleteValueW(KeyOf(key), WideZ(name).get()) == ERROR_SUCCESS;
}

std::optional<WString> EnumSubkey(const RegKey& key, std::uint32_t index, std::size_t capacity) {
    if (capacity == 0) return std::nullopt;
    std::vector<wchar_t> name(capacity, L'\0');
    // ERROR_MORE_DATA for a name that does not fit ends the walk like ERROR_NO_MORE_ITEMS.
    if (::RegEnumKeyW(KeyOf(key), index, name.data(), ToDword(capacity)) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    name.back() = L'\0';
    return FromWide(name.data());
}

bool DeleteTree(Root root, WStringView path) {
    return ::SHDeleteKeyW(RootKey(root), WideZ(path).get()) == ERROR_SUCCESS;
}

bool SaveKey(const RegKey& key, WStringView file) {
    const WideZ path(file);
    // Wine quirk: RegSaveKeyW overwrites an existing file where Windows refuses with
    // ERROR_ALREADY_EXISTS; the refusal is what keeps an older update hive from being replaced
    // by a half-finished one, so it is made here on every system.
    if (FileExists(path)) return false;
    const LSTATUS status = ::RegSaveKeyW(KeyOf(key), path.get(), nullptr);
    if (status == ERROR_SUCCESS) return true;
    // Wine quirk: a failed save can leave an empty file behind. The file did not exist a moment
    // ago, so unless someone else just made it, it is ours to remove.
    if (status != ERROR_ALREADY_EXISTS) ::DeleteFileW(path.get());
    return false;
}

bool LoadHive(WStringView mount_name, WStringView file) {
    return ::RegLoadKeyW(HKEY_USERS, WideZ(mount_name).get(), WideZ(file).get()) == ERROR_SUCCESS;
}

bool UnloadHive(WStringView mount_name) {
    return ::RegUnLoadKeyW(HKEY_USERS, WideZ(mount_name).get()) == ERROR_SUCCESS;
}

Event CreateManualEvent() {
    win32::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) return {};
    return Event(reinterpret_cast<RawHandle>(event.release()));
}

bool ClearEvent(const Event& event) {
    return ::ResetEvent(EventOf(event)) != 0;
}

bool NotifyKeyChange(const RegKey& key, const Event& event) {
    return ::RegNotifyChangeKeyValue(KeyOf(key), FALSE,
                                     REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                     EventOf(event), TRUE) == ERROR_SUCCESS;
}

WaitResult WaitForEvent(const Event& event, std::uint32_t milliseconds) {
    switch (::WaitForSingleObject(EventOf(event), milliseconds)) {
        case WAIT_OBJECT_0:
            return WaitResult::Signalled;
        case WAIT_TIMEOUT:
            return WaitResult::TimedOut;
        default:
            return WaitResult::Failed;
    }
}

std::uint64_t MonotonicMs() {
    return ::GetTickCount64();
}

}  // namespace vsb::os
