#pragma once
// System information service: version, processors, memory, drives and network adapters.
// Processor descriptions are read through the registry service.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vsb::os {

struct OsVersion {
    std::uint32_t major = 0, minor = 0, build = 0, platform_id = 0;
    std::uint16_t service_pack_major = 0;
};
// GetVersionExW with the extended record. Empty optional when the call fails.
[[nodiscard]] std::optional<OsVersion> GetOsVersion();
// dwNumberOfProcessors of GetSystemInfo.
[[nodiscard]] std::uint32_t ProcessorCount();

struct MemoryStatus {
    std::uint64_t total_phys = 0, avail_phys = 0, total_virtual = 0;  // bytes
};
[[nodiscard]] MemoryStatus GetMemoryStatus();  // GlobalMemoryStatus

// SetErrorMode(SEM_FAILCRITICALERRORS) for the rest of the process.
void FailCriticalErrors();
// GetDriveTypeW on a root such as u"C:".
[[nodiscard]] std::uint32_t DriveType(WStringView root);
struct DiskSpace {
    std::uint64_t total_bytes = 0, free_bytes = 0;
};
// GetDiskFreeSpaceExW; empty optional on failure.
[[nodiscard]] std::optional<DiskSpace> GetDiskSpace(WStringView root);

struct AdapterInfo {
    std::string description;             // as the system delivers it, in bytes
    std::vector<std::uint8_t> address;   // AddressLength bytes of Address (at most 8)
    std::uint32_t type = 0;              // MIB_IF_TYPE_*
    std::string ip_address, ip_mask, gateway;
};
struct AdapterQuery {
    enum class Status { Ok, BufferOverflow, Failed } status = Status::Failed;
    std::uint32_t needed_bytes = 0;  // the size the call reported after BufferOverflow
    std::vector<AdapterInfo> adapters;
};
// GetAdaptersInfo into a zero-filled buffer of `capacity_bytes` (GlobalAlloc GPTR). Failed also
// when the allocation fails.
[[nodiscard]] AdapterQuery QueryAdapters(std::uint32_t capacity_bytes);

}  // namespace vsb::os
