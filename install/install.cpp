#include "install/install.h"

namespace vsb {

int CmdInstall() { return 0; }

}  // namespace vsb
