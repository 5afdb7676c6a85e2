#include "platform/token.h"
#include "platform/win32/scoped_handle.h"

namespace vsb::os {

bool EnablePrivilege(WStringView name) {
    win32::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            token.receive())) {
        return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, win32::WideZ(name).get(),
                                 &privileges.Privileges[0].Luid)) {
        return false;
    }
    const BOOL adjusted = ::AdjustTokenPrivileges(token.get(), FALSE, &privileges,
                                                  sizeof(privileges), nullptr, nullptr);
    // The call succeeds also for a privilege the token does not hold; only the last error
    // (ERROR_NOT_ALL_ASSIGNED) tells.
    return adjusted != 0 && ::GetLastError() == ERROR_SUCCESS;
}

}  // namespace vsb::os
