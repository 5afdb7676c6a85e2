// The program the end-to-end box test chooses in the open-file dialog: it proves that it ran
// by adding one line to ran.txt beside itself.
#include <string>

#include "platform/win32/windows_api.h"

int wmain() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path = path.substr(0, path.rfind(L'\\') + 1) + L"ran.txt";
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(file, "ran\r\n", 5, &written, nullptr);
    ::CloseHandle(file);
    return 0;
}
