/*
 * Enables a fixed list of fourteen privileges in the process token, one table row at a time, and
 * reports each failure in red without stopping. EnablePrivilege only turns the platform call's
 * boolean into 1 or 0. AdjustPrivileges walks the table in its written order and folds every
 * result into one verdict.
 */
#include "selfcheck/privileges.h"

#include <array>

#include "console/print.h"
#include "platform/token.h"

namespace vsb {

namespace {

struct PrivilegeRow {
    WStringView name;
    WStringView failure;
};

// The 14 in the type must match the rows: a missing row would be value-initialized with an empty
// name and still be tried.
constexpr std::array<PrivilegeRow, 14> kPrivileges{{
    {u"SeBackupPrivilege", u"Enable [SE_BACKUP_NAME] privilege failed!\r\n"},
    {u"SeChangeNotifyPrivilege", u"Enable [SE_CHANGE_NOTIFY_NAME] privilege failed!\r\n"},
    {u"SeCreatePagefilePrivilege", u"Enable [SE_CREATE_PAGEFILE_NAME] privilege failed!\r\n"},
    {u"SeDebugPrivilege", u"Enable [SE_DEBUG_NAME] privilege failed!\r\n"},
    {u"SeIncreaseBasePriorityPrivilege", u"Enable [SE_INC_BASE_PRIORITY_NAME] privilege failed!\r\n"},
    {u"SeIncreaseQuotaPrivilege", u"Enable [SE_INCREASE_QUOTA_NAME] privilege failed!\r\n"},
    {u"SeLoadDriverPrivilege", u"Enable [SE_LOAD_DRIVER_NAME] privilege failed!\r\n"},
    {u"SeProfileSingleProcessPrivilege",
     u"Enable [SE_PROF_SINGLE_PROCESS_NAME] privilege failed!\r\n"},
    {u"SeRestorePrivilege", u"Enable [SE_RESTORE_NAME] privilege failed!\r\n"},
    {u"SeSecurityPrivilege", u"Enable [SE_SECURITY_NAME] privilege failed!\r\n"},
    {u"SeShutdownPrivilege", u"Enable [SE_SHUTDOWN_NAME] privilege failed!\r\n"},
    {u"SeSystemEnvironmentPrivilege",
     u"Enable [SE_SYSTEM_ENVIRONMENT_NAME] privilege failed!\r\n"},
    {u"SeSystemtimePrivilege", u"Enable [SE_SYSTEMTIME_NAME] privilege failed!\r\n"},
    {u"SeTakeOwnershipPrivilege", u"Enable [SE_TAKE_OWNERSHIP_NAME] privilege failed!\r\n"},
}};

}  // namespace

int EnablePrivilege(WStringView name) { return os::EnablePrivilege(name) ? 1 : 0; }

int AdjustPrivileges() {
    PrintColorW(u"Adjusting privileges...Please wait for a moment...\r\n\r\n", kBrightCyan);
    PrintPlain(u"Adjusting privileges...\r\n\r\n");
    // Starts at 1 and turns to -1 on the first failure, never back; e.g. two failures print two
    // red lines and still return -1, not a count.
    int result = 1;
    for (const auto& row : kPrivileges) {
        if (EnablePrivilege(row.name) == 0) {
            PrintColorW(row.failure, kBrightRed);
            result = -1;
        }
    }
    return result;
}

}  // namespace vsb
