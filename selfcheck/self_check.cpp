#include "selfcheck/self_check.h"

namespace vsb {

int SelfCheck() { return 0; }

}  // namespace vsb
