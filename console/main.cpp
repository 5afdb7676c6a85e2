// Entry point of Controller.exe. Command-line arguments are ignored.
#include "console/entry.h"

int wmain() {
    vsb::RunController();
    return 0;
}
