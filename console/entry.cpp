#include "console/entry.h"

#include "console/menu.h"
#include "console/quit.h"
#include "platform/console.h"

namespace vsb {

void RunController() {
    os::SelectRuntimeLocale();
    // Before the title changes: the window is found by the title it had at start.
    DisableCloseButton();
    os::WriteConsoleTitle(u"Vantrel-SandBox -- Press [Ctrl]+[C] to quit!");
    os::RegisterInterruptHandler(&OnCtrlC);
    RunCommandLoop();
}

}  // namespace vsb
