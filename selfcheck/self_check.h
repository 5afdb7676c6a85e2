#pragma once
// The self-check before an installation.

namespace vsb {

// Runs the operating system check, the privilege step and the conflict scan, always all three,
// with a verdict line after each and three closing lines. Returns 0, or minus the number of
// steps that failed.
int SelfCheck();

}  // namespace vsb
