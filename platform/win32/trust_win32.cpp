#include "platform/trust.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include "platform/win32/scoped_handle.h"
// The lean windows.h leaves out the crypto types that the catalog and trust headers use, and
// mscat.h needs the types of wintrust.h: this order matters.
#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>
#include <softpub.h>
// clang-format on

#include <cstddef>
#include <cstring>

namespace vsb::os {

using win32::WideZ;

namespace {

// Entry points of WINTRUST.DLL, set only when all six were found. The library stays loaded
// for the rest of the process.
struct TrustFunctions {
    decltype(&::CryptCATAdminAcquireContext) acquire_context = nullptr;
    decltype(&::CryptCATAdminReleaseContext) release_context = nullptr;
    decltype(&::CryptCATAdminCalcHashFromFileHandle) calc_hash = nullptr;
    decltype(&::CryptCATAdminEnumCatalogFromHash) enum_catalog = nullptr;
    decltype(&::CryptCATAdminReleaseCatalogContext) release_catalog = nullptr;
    decltype(&::WinVerifyTrust) verify = nullptr;
};
TrustFunctions g_trust;

// Wine quirks of WinVerifyTrust: it does not implement WTD_STATEACTION_AUTO_CACHE and answers
// ERROR_SUCCESS without verifying anything, so every file, even a missing one, would count as
// signed; the plain verification (WTD_STATEACTION_IGNORE) gives the real answer there. And for
// a file it cannot open it returns the bare Win32 error (ERROR_FILE_NOT_FOUND, 2) where Windows
// returns a negative HRESULT, which would pass for a verified signature.
bool g_on_wine = false;

bool RunningOnWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

template <class Function>
bool Resolve(HMODULE module, const char* name, Function& function) {
    const FARPROC address = ::GetProcAddress(module, name);
    // Through void(*)() so that the compiler accepts the change of function type.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return function != nullptr;
}

// Only the system directory is searched, never the program's directory or the current one.
HMODULE LoadFromSystemDirectory(const wchar_t* file) {
    HMODULE module = ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Windows 7 without update KB2533623 does not know the flag: name the file in the system
    // directory instead.
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(file) >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    std::wcscpy(path + length + 1, file);
    return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HANDLE FileOf(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

}  // namespace

bool LoadTrustLibrary() {
    const HMODULE module = LoadFromSystemDirectory(L"wintrust.dll");
    if (module == nullptr) return false;
    TrustFunctions found;
    bool all = Resolve(module, "CryptCATAdminAcquireContext", found.acquire_context);
    all &= Resolve(module, "CryptCATAdminReleaseContext", found.release_context);
    all &= Resolve(module, "CryptCATAdminCalcHashFromFileHandle", found.calc_hash);
    all &= Resolve(module, "CryptCATAdminEnumCatalogFromHash", found.enum_catalog);
    all &= Resolve(module, "CryptCATAdminReleaseCatalogContext", found.release_catalog);
    all &= Resolve(module, "WinVerifyTrust", found.verify);
    if (!all) {
        ::FreeLibrary(module);
        return false;
    }
    g_trust = found;
    g_on_wine = RunningOnWine();
    return true;
}

CatalogContext AcquireCatalogContext() {
    if (g_trust.acquire_context == nullptr) return 0;
    HCATADMIN context = nullptr;
    if (!g_trust.acquire_context(&context, nullptr, 0)) return 0;
    return reinterpret_cast<CatalogContext>(context);
}

std::int32_t VerifyTrust(WStringView path) {
    if (g_trust.verify == nullptr) return static_cast<std::int32_t>(TRUST_E_PROVIDER_UNKNOWN);
    const WideZ file_path(path);
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = file_path.get();
    file.hFile = nullptr;
    file.pgKnownSubject = nullptr;

    WINTRUST_DATA data;
    std::memset(&data, 0, sizeof data);
    // The eleven-field form of the record, which ends with dwProvFlags: the fields after it are
    // left out on purpose, so the provider reads none of them.
    data.cbStruct = offsetof(WINTRUST_DATA, dwProvFlags) + sizeof(DWORD);
    data.pPolicyCallbackData = nullptr;
    data.pSIPClientData = nullptr;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = g_on_wine ? WTD_STATEACTION_IGNORE : WTD_STATEACTION_AUTO_CACHE;
    data.hWVTStateData = nullptr;
    data.pwszURLReference = nullptr;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = g_trust.verify(nullptr, &action, &data);
    if (g_on_wine && result > 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
    return result;
}

void FileTraits::Close(RawHandle h) noexcept {
    win32::CloseKeepingLastError([h] { ::CloseHandle(reinterpret_cast<HANDLE>(h)); });
}

FileHandle OpenFileForRead(WStringView path) {
    const HANDLE file = ::CreateFileW(WideZ(path).get(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    return FileHandle(reinterpret_cast<RawHandle>(file));
}

HashCall CalcCatalogHash(const FileHandle& file, std::span<std::uint8_t> buffer) {
    HashCall call;
    if (g_trust.calc_hash == nullptr) {
        call.last_error = ERROR_PROC_NOT_FOUND;
        return call;
    }
    DWORD size = static_cast<DWORD>(buffer.size());
    call.ok = g_trust.calc_hash(FileOf(file), &size, buffer.data(), 0) != FALSE;
    call.last_error = call.ok ? 0 : ::GetLastError();
    call.size = size;
    return call;
}

bool CatalogListsHash(CatalogContext context, std::span<const std::uint8_t> hash) {
    if (g_trust.enum_catalog == nullptr) return false;
    const auto admin = reinterpret_cast<HCATADMIN>(context);
    // The function takes a non-const pointer but only reads the hash.
    const HCATINFO catalog = g_trust.enum_catalog(admin, const_cast<BYTE*>(hash.data()),
                                                  static_cast<DWORD>(hash.size()), 0, nullptr);
    if (catalog == nullptr) return false;
    g_trust.release_catalog(admin, catalog, 0);
    return true;
}

}  // namespace vsb::os
