// The launcher of the round-trip benchmark, built as Launcher.exe beside it: it answers at once.
// It takes the box from the command line " <box>" as the real launcher does, writes its
// QueryPerformanceCounter reading as the REG_QWORD Stamp into HKEY_USERS\SandBox_<box>\SYNC and
// then StartupInfo = 1, so that the benchmark can tell how long the controller side took to see
// the report. It starts no program.
#include <cwchar>
#include <string>

#include "platform/win32/windows_api.h"

int wmain() {
    const wchar_t* command_line = ::GetCommandLineW();
    if (command_line[0] != L' ' || command_line[1] == L'\0') return 2;
    const std::wstring path = std::wstring(L"SandBox_") + (command_line + 1) + L"\\SYNC";
    HKEY sync = nullptr;
    if (::RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_SET_VALUE, &sync) != ERROR_SUCCESS)
        return 1;
    LARGE_INTEGER stamp;
    ::QueryPerformanceCounter(&stamp);
    const DWORD one = 1;
    const bool written =
        ::RegSetValueExW(sync, L"Stamp", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&stamp),
                         sizeof stamp) == ERROR_SUCCESS &&
        ::RegSetValueExW(sync, L"StartupInfo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                         sizeof one) == ERROR_SUCCESS;
    ::RegCloseKey(sync);
    return written ? 0 : 1;
}
