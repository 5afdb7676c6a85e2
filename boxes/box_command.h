#pragma once
// The frame that Begin and Stop share: privileges, the list, the prompt, the answer, the
// selection and the one result message that ends every run of either command.
#include "boxes/box_list.h"

namespace vsb {

// Enables the privileges (their failures are reported by AdjustPrivileges and do not stop the
// command), lists the boxes, reads an answer of 1 to 18 units and calls `action` on the box it
// names. Prints exactly one of the command's two result messages, also when the list cannot
// be read or the answer is invalid (after the invalid-answer notice). 0 when the action
// succeeded, -1 otherwise.
int RunBoxCommand(BoxCommand command, const BoxAction& action);

}  // namespace vsb
