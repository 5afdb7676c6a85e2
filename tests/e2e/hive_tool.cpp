// Registry helper for the end-to-end box test: builds the installed layout's registry side and
// a template box hive, and shows keys, values and hive files in a form a script can compare.
//   hive_tool mkkey  HKLM|HKU PATH
//   hive_tool delkey HKLM|HKU PATH
//   hive_tool set    HKLM|HKU PATH NAME sz|expand|dword DATA
//   hive_tool dump   HKLM|HKU PATH      exit 2 when the key does not open
//   hive_tool template FILE              a hive with ROOT, USER, MACHINE, CONFIG, no values
//   hive_tool dumpfile FILE              loads FILE for a moment and dumps it; 2 when it fails
// Dump lines: "K <relative path>" and "V <relative path>|<name>|<type>|<data>", strings as text,
// other data in hex, subkeys and values in the order the registry gives them.
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace {

// Name under HKEY_USERS where dumpfile loads a hive file; it is unloaded again before dumpfile
// returns.
constexpr wchar_t kProbeMount[] = L"VsbE2EProbe";
// Scratch key under HKEY_CURRENT_USER from which template builds the hive; it is deleted before
// and after each save, so nothing left from an earlier run ends up in the file.
constexpr wchar_t kTemplateKey[] = L"Software\\VsbE2ETemplate";

// With a length of -1, the first call counts the terminating NUL, so the string is sized one byte
// shorter and the NUL never reaches stdout. A failed conversion gives size 0, and only the newline
// is printed.
void Print(const std::wstring& line) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), size, nullptr, nullptr);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

bool ParseRoot(const wchar_t* name, HKEY* root) {
    if (std::wcscmp(name, L"HKLM") == 0)
        *root = HKEY_LOCAL_MACHINE;
    else if (std::wcscmp(name, L"HKU") == 0)
        *root = HKEY_USERS;
    else
        return false;
    return true;
}

// AdjustTokenPrivileges reports success even when the privilege is not held, setting
// ERROR_NOT_ALL_ASSIGNED instead, so the last error is checked as well.
bool EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool ok = ::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
                    ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                    ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

// Strings become their UTF-16 units with trailing NULs removed, and an odd last byte is dropped.
// Every other type becomes two lowercase hex digits per byte, so a REG_DWORD of 1 prints as
// 01000000.
std::wstring DataText(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2);
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }
    std::wstring hex;
    wchar_t digits[4];
    for (BYTE b : data) {
        std::swprintf(digits, 4, L"%02x", b);
        hex += digits;
    }
    return hex;
}

// Prints the key line, then every value, then recurses into each subkey, with paths relative to
// the key first dumped. A subkey that cannot be opened for reading is skipped together with its
// whole tree.
void Dump(HKEY key, const std::wstring& relative) {
    Print(L"K " + relative);
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        // This call passes no data buffer and only learns the data size; 16384 units covers the
        // longest value name the registry allows.
        DWORD name_size = 16384, type = 0, data_size = 0;
        if (::RegEnumValueW(key, i, name, &name_size, nullptr, &type, nullptr, &data_size) !=
            ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(data_size);
        // Each call overwrites name_size with the name's length, so it must be reset before the
        // call that fetches the data.
        name_size = 16384;
        if (::RegEnumValueW(key, i, name, &name_size, nullptr, &type, data.data(), &data_size) !=
            ERROR_SUCCESS)
            break;
        data.resize(data_size);
        Print(L"V " + relative + L"|" + name + L"|" + std::to_wstring(type) + L"|" +
              DataText(type, data));
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // 256 units hold the longest key name, 255 units, plus its NUL.
        if (::RegEnumKeyW(key, i, name, 256) != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        Dump(child, relative.empty() ? std::wstring(name) : relative + L"\\" + name);
        ::RegCloseKey(child);
    }
}

int DumpKey(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 2;
    Dump(key, L"");
    ::RegCloseKey(key);
    return 0;
}

// RegSaveKeyW needs SeBackupPrivilege. The privilege result is not checked, so a missing privilege
// shows up as a failed save. The scratch key is removed whether or not the save worked.
int MakeTemplate(const wchar_t* file) {
    ::SHDeleteKeyW(HKEY_CURRENT_USER, kTemplateKey);
    for (const wchar_t* sub : {L"ROOT", L"USER", L"MACHINE", L"CONFIG"}) {
        HKEY key = nullptr;
        if (::RegCreateKeyW(HKEY_CURRENT_USER, (std::wstring(kTemplateKey) + L"\\" + sub).c_str(),
                            &key) != ERROR_SUCCESS)
            return 1;
        ::RegCloseKey(key);
    }
    EnablePrivilege(L"SeBackupPrivilege");
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kTemplateKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 1;
    const LSTATUS saved = ::RegSaveKeyW(key, file, nullptr);
    ::RegCloseKey(key);
    ::SHDeleteKeyW(HKEY_CURRENT_USER, kTemplateKey);
    return saved == ERROR_SUCCESS ? 0 : 1;
}

// RegLoadKeyW needs both the restore and the backup privilege. Paths in the dump are relative to
// the mount point, so the mount name never appears in them.
int DumpFile(const wchar_t* file) {
    EnablePrivilege(L"SeRestorePrivilege");
    EnablePrivilege(L"SeBackupPrivilege");
    if (::RegLoadKeyW(HKEY_USERS, kProbeMount, file) != ERROR_SUCCESS) return 2;
    const int result = DumpKey(HKEY_USERS, kProbeMount);
    ::RegUnLoadKeyW(HKEY_USERS, kProbeMount);
    return result;
}

// RegCreateKeyW creates any missing keys on PATH. A dword is read as decimal, and text with no
// leading digits stores 0. Any type other than dword and expand is stored as REG_SZ, with the
// terminating NUL counted in the size.
int SetValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* type,
             const wchar_t* data) {
    HKEY key = nullptr;
    if (::RegCreateKeyW(root, path, &key) != ERROR_SUCCESS) return 1;
    LSTATUS status;
    if (std::wcscmp(type, L"dword") == 0) {
        const DWORD number = static_cast<DWORD>(std::wcstoul(data, nullptr, 10));
        status = ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                  sizeof number);
    } else {
        const DWORD kind = std::wcscmp(type, L"expand") == 0 ? REG_EXPAND_SZ : REG_SZ;
        status = ::RegSetValueExW(key, name, 0, kind, reinterpret_cast<const BYTE*>(data),
                                  static_cast<DWORD>((std::wcslen(data) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // template and dumpfile take a file instead of a root, so they are matched before any root is
    // parsed.
    const std::wstring command = argc > 1 ? argv[1] : L"";
    HKEY root = nullptr;
    if (command == L"template" && argc == 3) return MakeTemplate(argv[2]);
    if (command == L"dumpfile" && argc == 3) return DumpFile(argv[2]);
    if (argc >= 4 && ParseRoot(argv[2], &root)) {
        if (command == L"mkkey" && argc == 4) {
            HKEY key = nullptr;
            if (::RegCreateKeyW(root, argv[3], &key) != ERROR_SUCCESS) return 1;
            ::RegCloseKey(key);
            return 0;
        }
        if (command == L"delkey" && argc == 4) {
            const LSTATUS status = ::SHDeleteKeyW(root, argv[3]);
            // A key that is already gone counts as deleted, so a script may run delkey
            // unconditionally.
            return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : 1;
        }
        if (command == L"dump" && argc == 4) return DumpKey(root, argv[3]);
        // argc 7 is the program, the command, the root, PATH, NAME, type and DATA.
        if (command == L"set" && argc == 7)
            return SetValue(root, argv[3], argv[4], argv[5], argv[6]);
    }
    std::fputs(
        "usage: hive_tool mkkey|delkey|dump ROOT PATH | set ROOT PATH NAME TYPE DATA |"
        " template FILE | dumpfile FILE\n",
        stderr);
    // 64 is the exit status for any unrecognised command, root or argument count.
    return 64;
}
