#pragma once

namespace vsb {

// Start-up: locale, close command, title, Ctrl+C handler, then the command loop. Returns only
// where the platform does not end the process (the test fakes).
void RunController();

}  // namespace vsb
