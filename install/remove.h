#pragma once

namespace vsb {

// Remove command: question and the three deletions.
int CmdRemove();

}  // namespace vsb
