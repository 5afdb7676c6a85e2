/*
 * Handles leaving the program: the close command is removed and given back on the window found by
 * its current title, and a confirmed Ctrl+C runs ExitSequence, which gives the command back before
 * ending the process.
 */
#include "console/quit.h"

#include "console/print.h"
#include "platform/console.h"

namespace vsb {

void DisableCloseButton() { os::RemoveCloseCommand(os::ReadConsoleTitle()); }

void EnableCloseButton() { os::InsertCloseCommand(os::ReadConsoleTitle()); }

void OnCtrlC(int /*signal*/) {
    PrintColorW(u"\r\n\t\t[NOTIFY] Ask if user want to quit.\r\n", kBrightWhite);
    if (os::ConfirmOkCancel(u"Do you want to quit Vantrel-SandBox Controller?",
                            u"Vantrel-SandBox Quit confirm")) {
        ExitSequence();
        return;
    }
    PrintColorW(u"\r\n\t\t[NOTIFY] Continue running.\r\n", kBrightWhite);
    // The runtime reset SIGINT to its default before calling us.
    os::RegisterInterruptHandler(&OnCtrlC);
    // Set after the notice, whose print restores the attribute that was in force before it.
    os::SetTextAttribute(kLightGrey);
}

void ExitSequence() {
    PrintColorW(u"\r\n\t\t[NOTIFY] Exiting process...Please wait for a moment...\r\n", kBrightWhite);
    EnableCloseButton();
    os::EndProcess(0);
}

}  // namespace vsb
