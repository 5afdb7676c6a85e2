#pragma once
// Enabling the fourteen privileges that the self-check, Begin and Stop need.
#include "platform/text.h"

namespace vsb {

// Enables `name` in the process token: 1 when it took effect, 0 otherwise.
[[nodiscard]] int EnablePrivilege(WStringView name);
// Prints the two heading lines, tries all fourteen privileges in table order and prints a red
// line for each that fails. Returns 1 when all were enabled, -1 otherwise.
int AdjustPrivileges();

}  // namespace vsb
