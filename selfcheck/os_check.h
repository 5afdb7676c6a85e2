#pragma once
// The operating system check and the inventory of the computer, the first self-check step.
#include <cstdint>

#include "platform/text.h"

namespace vsb {

// Prints the two headings, decides whether the system is of the Windows NT family, and prints
// its name and version and the inventory: processors, directories, memory, drives and Ethernet
// adapters. Sets the process error mode to fail critical errors for the rest of the process.
// Returns -1 when the version cannot be read (nothing more printed) or the platform is not NT
// (a red line, no inventory); 0 when the adapter list cannot be read (the inventory stops at
// the network heading); 1 when everything was printed.
int CheckOperatingSystem();

// Description of processor `n` from HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\<n>.
// Whatever cannot be read stays empty or 0.
struct ProcessorDescription {
    WString identifier, vendor;
    std::uint32_t mhz = 0;
};
[[nodiscard]] ProcessorDescription ReadProcessorDescription(std::uint32_t n);

}  // namespace vsb
