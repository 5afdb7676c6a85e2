#pragma once
// Token privileges service.
#include "platform/text.h"

namespace vsb::os {

// Enables privilege `name` in the process token. True only when it is now in effect: the token
// opened, the name is known, and the adjustment assigned it (not ERROR_NOT_ALL_ASSIGNED).
[[nodiscard]] bool EnablePrivilege(WStringView name);

}  // namespace vsb::os
