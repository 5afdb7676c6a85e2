#pragma once
// Seed and inspect API of the in-memory system information and trust library, for the tests of
// the self-check. fake::Reset() restores the defaults listed here.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/sysinfo.h"
#include "platform/text.h"

namespace vsb::fake {

// ---- System information --------------------------------------------------------------------
// Defaults: Windows NT 6.1 build 7601 service pack 1; one processor (no registry keys: seed
// them with SetDwordValue/SetStringValue); 4 GB of memory with 2 GB free and 8 TB virtual;
// drive C: fixed with 100 GB, 40 GB free; no adapters, so the adapter query fails as the
// system's does without any (ERROR_NO_DATA).
void SetOsVersion(std::optional<os::OsVersion> version);  // nullopt: the query fails
void SetProcessorCount(std::uint32_t count);
void SetMemoryStatus(os::MemoryStatus status);
struct Drive {
    std::uint32_t type = 3;              // DRIVE_FIXED
    std::optional<os::DiskSpace> space;  // nullopt: the free-space query fails
};
// Replaces the drive table; letters not listed have type 1 (no root directory).
void SetDrives(std::map<char, Drive> drives);
// Whether the process error mode was set to fail critical errors.
[[nodiscard]] bool CriticalErrorsFail();

// The adapter list as the query returns it. A query with less than `needed_bytes` of room
// reports a buffer overflow with that size; an empty list fails.
void SetAdapters(std::vector<os::AdapterInfo> adapters, std::uint32_t needed_bytes = 640);
// The list grows by `bytes` after every query, as when an adapter appears between two calls.
void GrowAdapterListPerQuery(std::uint32_t bytes);
// The buffer size of every adapter query, in order.
[[nodiscard]] const std::vector<std::uint32_t>& AdapterQueryCapacities();

// ---- Trust library -------------------------------------------------------------------------
// Default: available. Unavailable covers the library missing and any of its six functions
// missing: the seam reports both the same way.
void SetTrustLibraryAvailable(bool available);
[[nodiscard]] int TrustLibraryLoads();
// The next `times` catalog context acquisitions fail.
void FailCatalogContext(int times);
[[nodiscard]] int CatalogContextAcquisitions();

inline constexpr std::int32_t kTrustNoSignature = static_cast<std::int32_t>(0x800B0100u);
inline constexpr std::int32_t kFileNotFoundResult = static_cast<std::int32_t>(0x80070002u);
struct Signature {
    std::int32_t embedded = kTrustNoSignature;  // what the trust verification returns
    bool catalogued = false;                    // a system catalog lists the file's hash
    std::uint32_t hash_bytes = 20;              // size of the file's catalog hash
    std::uint32_t hash_error = 0;               // nonzero: the hash fails with this error
};
// Signature facts of `path`. The file itself must exist in the fake file system (AddFile) to
// be opened; a missing file verifies as kFileNotFoundResult. An existing file without facts is
// unsigned, uncatalogued, with a 20-byte hash.
void SetSignature(WStringView path, Signature signature);
// Buffer sizes of every catalog hash call, in order.
[[nodiscard]] const std::vector<std::uint32_t>& HashCapacities();
[[nodiscard]] int CatalogLookups();

}  // namespace vsb::fake

namespace vsb::fake::detail {
void ResetSysinfoFake();
void ResetTrustFake();
}  // namespace vsb::fake::detail
