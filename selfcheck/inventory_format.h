#pragma once
// Texts of the operating system check and inventory, as functions of the values the system
// returned. Nothing here queries the system. Numbers shown with "%d" are the values taken as
// signed 32-bit, as the console's formatted print shows them.
#include <cstdint>
#include <span>
#include <string>

#include "platform/sysinfo.h"
#include "platform/text.h"

namespace vsb {

// Name of a Windows NT version by major and minor number alone:
//   (4 or less, any) => "NT", (5,0) => "2000", (5,1) => "XP", (5,2) => "2003",
//   (6,0) => "Vista", (6,1) => "7", anything else => "Unknown".
[[nodiscard]] WStringView VersionName(std::uint32_t major, std::uint32_t minor);

// The two OS lines: name, then major.minor.build and the service pack, closed by a blank line.
[[nodiscard]] WString OsVersionLines(const os::OsVersion& version);

// "CPU:       \t<count> CPU installed.\r\n"
[[nodiscard]] WString ProcessorCountLine(std::uint32_t count);
// "           \t[<n>]: <identifier> <vendor> ~<mhz> Mhz\r\n"; the texts are printed as data.
[[nodiscard]] WString ProcessorLine(std::uint32_t n, WStringView identifier, WStringView vendor,
                                    std::uint32_t mhz);

// "WinDir:    \t<dir>\r\n" and "SysDir:    \t<dir>\r\n".
[[nodiscard]] WString WindowsDirectoryLine(WStringView directory);
[[nodiscard]] WString SystemDirectoryLine(WStringView directory);

// The three memory lines, each figure in whole MB.
[[nodiscard]] WString PhysicalMemoryLine(std::uint64_t total_phys_bytes);
[[nodiscard]] WString PhysicalFreeLine(std::uint64_t avail_phys_bytes);
[[nodiscard]] WString VirtualMemoryLine(std::uint64_t total_virtual_bytes);

// Whole megabytes: the full byte count shifted right by 20 bits. 1,048,575 => 0.
[[nodiscard]] constexpr std::uint64_t WholeMegabytes(std::uint64_t bytes) {
    return bytes >> 20;
}
// A MB figure as "%6ld": the low 32 bits taken as signed, right-aligned in six columns.
//   1024 => "  1024"
[[nodiscard]] std::string MegabyteField(std::uint64_t megabytes);
// A GB figure as "%4.1f" of the MB figure (taken as unsigned 32-bit) divided by 1024.0, so it
// derives from the truncated MB count. Exact halves round to even, as the C runtime rounds the
// exact binary value: 512 => " 0.5", 256 => " 0.2", 768 => " 0.8", 1024 => " 1.0".
[[nodiscard]] std::string GigabyteField(std::uint64_t megabytes);

// Drive root as "%c:": 'C' => u"C:" (no backslash).
[[nodiscard]] WString DriveRootName(char letter);
// Drive type names: 0 "UNKNOWN", 2 "REMOVABLE", 3 "FIXED", 4 "REMOTE", 5 "CDROM",
// 6 "RAMDISK", 7 and above "UNKNOWN"; 1 (no root directory) has none and yields "".
[[nodiscard]] WStringView DriveTypeName(std::uint32_t type);
inline constexpr std::uint32_t kDriveNoRootDir = 1;
inline constexpr std::uint32_t kDriveFixed = 3;
// The line of one drive: "" for type 1; for a fixed drive the total and free space in MB and
// GB; for any other type the root and type name only. `space` is read for fixed drives only.
[[nodiscard]] WString DriveLine(WStringView root, std::uint32_t type, const os::DiskSpace& space);

// Physical address bytes as upper-case hex pairs joined by '-': {00,0C,29} => "00-0C-29";
// no bytes => "".
[[nodiscard]] std::string PhysicalAddressText(std::span<const std::uint8_t> address);
// The narrow lines of Ethernet adapter number `n` (from 1): description and the first address,
// mask and gateway, then the physical address line. System texts are printed as data.
[[nodiscard]] std::string AdapterLines(int n, const os::AdapterInfo& adapter);
[[nodiscard]] std::string PhysicalAddressLine(std::span<const std::uint8_t> address);

}  // namespace vsb
