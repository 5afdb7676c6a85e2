#include "install/remove.h"

namespace vsb {

int CmdRemove() { return 0; }

}  // namespace vsb
