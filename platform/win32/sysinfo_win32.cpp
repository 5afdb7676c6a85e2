/*
 * Queries operating system facts through Win32 calls and copies them into the plain records of the
 * platform layer, so callers never hold Win32 types. Each function is one self-contained query
 * with no shared state. QueryAdapters works within a caller-chosen byte capacity and, when that is
 * too small, reports the needed size so the caller can call again with it.
 */
#include "platform/sysinfo.h"

// clang-format off
// The gateway first: iphlpapi.h must see its definitions.
#include "platform/win32/windows_api.h"
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <memory>

namespace vsb::os {

using win32::WideZ;

namespace {

// Pairs with the GlobalAlloc in QueryAdapters, so the adapter buffer is freed on every return
// path, including the overflow and error ones.
struct GlobalFreeDeleter {
    void operator()(void* memory) const noexcept { ::GlobalFree(memory); }
};
using GlobalBuffer = std::unique_ptr<void, GlobalFreeDeleter>;

// A fixed-size text field of the adapter record, up to its first NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    // The length is bounded by N, so a field filled to its end without a NUL gives N characters
    // instead of reading past the array.
    return std::string(field, ::strnlen(field, N));
}

// Only the first entry of the record's address list and gateway list is read; any further entries
// chained inside those lists are dropped.
AdapterInfo Describe(const IP_ADAPTER_INFO& record) {
    AdapterInfo adapter;
    adapter.description = FieldText(record.Description);
    // AddressLength is the system's claim; the record holds at most eight bytes.
    const std::size_t length = std::min<std::size_t>(record.AddressLength, sizeof record.Address);
    // For example, an AddressLength of 6 copies six bytes. The bytes stay raw; PhysicalAddressText
    // turns them into hex later.
    adapter.address.assign(record.Address, record.Address + length);
    adapter.type = record.Type;
    adapter.ip_address = FieldText(record.IpAddressList.IpAddress.String);
    adapter.ip_mask = FieldText(record.IpAddressList.IpMask.String);
    adapter.gateway = FieldText(record.GatewayList.IpAddress.String);
    return adapter;
}

}  // namespace

std::optional<OsVersion> GetOsVersion() {
    OSVERSIONINFOEXW info = {};
    // Giving the size of the extended structure makes the call fill the extended fields,
    // wServicePackMajor among them; the cast only matches the declared parameter type.
    info.dwOSVersionInfoSize = sizeof info;
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return std::nullopt;
    OsVersion version;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    version.platform_id = info.dwPlatformId;
    version.service_pack_major = info.wServicePackMajor;
    return version;
}

std::uint32_t ProcessorCount() {
    SYSTEM_INFO info = {};
    ::GetSystemInfo(&info);
    // GetSystemInfo reports no failure, so the zeroed record is read as filled.
    return info.dwNumberOfProcessors;
}

MemoryStatus GetMemoryStatus() {
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    ::GlobalMemoryStatus(&status);
    // The aggregate order is total physical, available physical, total virtual.
    return {status.dwTotalPhys, status.dwAvailPhys, status.dwTotalVirtual};
}

// Replaces the process-wide error mode with this flag alone. A critical error, such as an empty
// drive, then fails the call instead of showing a dialog.
void FailCriticalErrors() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
}

std::uint32_t DriveType(WStringView root) {
    // The WideZ temporary lives until the end of the full expression, so its pointer stays valid
    // for the whole call.
    return ::GetDriveTypeW(WideZ(root).get());
}

std::optional<DiskSpace> GetDiskSpace(WStringView root) {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!::GetDiskFreeSpaceExW(WideZ(root).get(), &available, &total, &free)) return std::nullopt;
    // The caller's quota ("available") is discarded; only the disk's total and free bytes are
    // kept.
    return DiskSpace{total.QuadPart, free.QuadPart};
}

AdapterQuery QueryAdapters(std::uint32_t capacity_bytes) {
    AdapterQuery result;
    GlobalBuffer buffer(::GlobalAlloc(GPTR, capacity_bytes));
    if (!buffer) return result;
    auto* first = static_cast<IP_ADAPTER_INFO*>(buffer.get());
    // In and out: on ERROR_BUFFER_OVERFLOW the call leaves the byte count it needs here.
    ULONG size = capacity_bytes;
    const DWORD status = ::GetAdaptersInfo(first, &size);
    if (status == ERROR_BUFFER_OVERFLOW) {
        result.status = AdapterQuery::Status::BufferOverflow;
        result.needed_bytes = size;
        return result;
    }
    if (status != ERROR_SUCCESS) return result;
    result.status = AdapterQuery::Status::Ok;
    // Records are linked by Next inside the same buffer. Describe copies every text out, so
    // nothing points into the buffer after it is freed.
    for (const IP_ADAPTER_INFO* record = first; record != nullptr; record = record->Next) {
        result.adapters.push_back(Describe(*record));
    }
    return result;
}

}  // namespace vsb::os
