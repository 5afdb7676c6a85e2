#pragma once

namespace vsb {

// Install command: questions, self-check and the install steps.
int CmdInstall();

}  // namespace vsb
