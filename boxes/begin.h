#pragma once

namespace vsb {

// Begin command: lists the boxes, asks for one and begins it.
int CmdBegin();

}  // namespace vsb
