#pragma once
// The conflict scan: other processes the controller cannot inject into, and modules of its own
// process that no system catalog lists.
#include <cstddef>
#include <cstdint>

#include "platform/text.h"

namespace vsb {

// Prints the headings, then a red line for each other process that does not open for thread
// creation and memory writes (the controller's own process and process 0 are skipped) and for
// each module of the controller's process, but its executable, whose signature class is not
// catalog-signed; one red warning per kind that had a finding. Returns 0 when nothing was
// reported, -1 when something was or the process snapshot cannot be taken (then nothing more
// is printed). Holds no handle past its return.
int CheckEnvironment();

// Writes the full image path (`full`) or base name of process `process_id` into `buffer`,
// read within `capacity` UTF-16 units. Returns 1 when a name was written; 0 with `buffer`
// untouched when the process cannot be opened for query and read or the name is empty.
[[nodiscard]] int GetProcessImageName(std::uint32_t process_id, WString& buffer,
                                      std::size_t capacity, bool full);

}  // namespace vsb
