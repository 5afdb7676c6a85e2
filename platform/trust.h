#pragma once
// Trust library service: WINTRUST.DLL loaded from the system directory at run time, its
// verification and catalog functions, and the file handle its hash function reads.
#include <cstdint>
#include <span>

#include "platform/handle.h"
#include "platform/text.h"

namespace vsb::os {

// Loads WINTRUST.DLL from the system directory and resolves CryptCATAdminAcquireContext,
// CryptCATAdminReleaseContext, CryptCATAdminCalcHashFromFileHandle,
// CryptCATAdminEnumCatalogFromHash, CryptCATAdminReleaseCatalogContext and WinVerifyTrust, in
// this order. True when all six were found. The library stays loaded for the process.
[[nodiscard]] bool LoadTrustLibrary();

// Catalog administration context; 0 means none. It is never released.
using CatalogContext = RawHandle;
// CryptCATAdminAcquireContext with no subsystem and flags 0. 0 on failure.
[[nodiscard]] CatalogContext AcquireCatalogContext();

// WinVerifyTrust(no window, WINTRUST_ACTION_GENERIC_VERIFY_V2) on `path`: no UI, no revocation
// check, auto-cached state. Returns the signed result unchanged (0: signature verifies); under
// Wine a bare Win32 error comes back as its HRESULT.
[[nodiscard]] std::int32_t VerifyTrust(WStringView path);

struct FileTraits {
    static constexpr RawHandle kEmpty = ~RawHandle{0};  // INVALID_HANDLE_VALUE
    static void Close(RawHandle h) noexcept;
};
using FileHandle = UniqueHandle<FileTraits>;
// CreateFileW: GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING. Empty handle on failure.
[[nodiscard]] FileHandle OpenFileForRead(WStringView path);

struct HashCall {
    bool ok = false;
    std::uint32_t size = 0;        // the size the call wrote back
    std::uint32_t last_error = 0;  // GetLastError right after a failed call
};
// CryptCATAdminCalcHashFromFileHandle with `buffer.size()` bytes and flags 0.
[[nodiscard]] HashCall CalcCatalogHash(const FileHandle& file, std::span<std::uint8_t> buffer);
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;

// CryptCATAdminEnumCatalogFromHash; a catalog found is released at once. True when found.
[[nodiscard]] bool CatalogListsHash(CatalogContext context, std::span<const std::uint8_t> hash);

}  // namespace vsb::os
