#include "boxes/begin.h"

namespace vsb {

int CmdBegin() { return 0; }

}  // namespace vsb
