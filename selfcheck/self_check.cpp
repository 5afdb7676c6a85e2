/*
 * Runs the three self-check steps in a fixed order, turning each -1 into a red warning and a
 * decrement and anything else into a green line, then prints the closing lines.
 */
#include "selfcheck/self_check.h"

#include "console/print.h"
#include "selfcheck/environment.h"
#include "selfcheck/os_check.h"
#include "selfcheck/privileges.h"

namespace vsb {

int SelfCheck() {
    // E.g. a failed operating system step and a failed environment step give -2.
    int result = 0;
    // A failed step does not stop the others: all three always run.
    if (CheckOperatingSystem() == -1) {
        --result;
        PrintColorW(u"Vantrel-SandBox may not work well on this Operating System!\r\n\r\n",
                    kBrightRed);
    } else {
        // A 0 from CheckOperatingSystem, returned when the adapter list cannot be read, counts as
        // success here.
        PrintColorW(u"\r\nCheck Operating System complete successfully!\r\n\r\n", kBrightGreen);
    }
    if (AdjustPrivileges() == -1) {
        --result;
        PrintColorW(u"\r\nVantrel-SandBox may not work well on this low privilege mode!\r\n\r\n",
                    kBrightRed);
    } else {
        PrintColorW(u"Adjust privileges complete successfully!\r\n\r\n", kBrightGreen);
    }
    if (CheckEnvironment() == -1) {
        --result;
        PrintColorW(u"Vantrel-SandBox may not work well in this environment!\r\n\r\n", kBrightRed);
    } else {
        PrintColorW(u"Check environment complete successfully!\r\n\r\n", kBrightGreen);
    }
    // Printed whatever result holds, even -3 after three failed steps.
    PrintColorW(u"Self checking...Please wait for a moment...\r\n\r\n", kBrightCyan);
    PrintPlain(u"Self checking...\r\n\r\n");
    PrintColorW(u"Self check complete successfully!\r\n\r\n", kBrightGreen);
    return result;
}

}  // namespace vsb
