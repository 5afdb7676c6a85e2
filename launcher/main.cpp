// Entry point of Launcher.exe.
#include "launcher/launch.h"
#include "platform/win32/windows_api.h"

int wmain() {
    // The raw command line: the controller passes " <box>" with no program name in front,
    // which the runtime's argument splitting would misread as the program's own name.
    return vsb::launcher::RunLauncher(vsb::os::win32::FromWide(::GetCommandLineW()));
}
