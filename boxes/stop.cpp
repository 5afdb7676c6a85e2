#include "boxes/stop.h"

namespace vsb {

int CmdStop() { return 0; }

}  // namespace vsb
