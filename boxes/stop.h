#pragma once

namespace vsb {

// Stop command: lists the boxes, asks for one and stops it.
int CmdStop();

}  // namespace vsb
