#include "platform/files.h"

// clang-format off
// The gateway before any other system header.
#include "platform/win32/windows_api.h"
#include <shellapi.h>
// clang-format on

namespace vsb::os {

using win32::FromWide;
using win32::WideZ;

namespace {

constexpr UINT kPathUnits = static_cast<UINT>(kPathCapacity);

// Calls of the GetSystemDirectoryW kind return the length on success, 0 on failure, and the
// needed size (more than the buffer) when the path does not fit.
template <class Call>
WString DirectoryFrom(Call call) {
    wchar_t buffer[kPathCapacity] = {};
    const UINT length = call(buffer, kPathUnits);
    if (length == 0 || length >= kPathUnits) return {};
    return FromWide(buffer, length);
}

}  // namespace

bool MakeDirectory(WStringView path) {
    return ::CreateDirectoryW(WideZ(path).get(), nullptr) != 0;
}

bool RemoveFile(WStringView path) {
    return ::DeleteFileW(WideZ(path).get()) != 0;
}

bool CopyFileNoOverwrite(WStringView source, WStringView target) {
    return ::CopyFileW(WideZ(source).get(), WideZ(target).get(), TRUE) != 0;
}

bool MoveFileReplace(WStringView source, WStringView target) {
    return ::MoveFileExW(WideZ(source).get(), WideZ(target).get(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool ShellDeleteDirectory(WStringView path) {
    // pFrom is a list of names, each NUL-terminated, closed by one more NUL.
    WString from(path);
    from.push_back(u'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = win32::AsWide(from);
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

PathKind GetPathKind(WStringView path) {
    const DWORD attributes = ::GetFileAttributesW(WideZ(path).get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::File;
}

unsigned long long FileSize(WStringView path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(WideZ(path).get(), GetFileExInfoStandard, &data)) return 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

WString ModulePath() {
    wchar_t buffer[kPathCapacity] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, kPathUnits);
    // A path cut at the buffer's end is returned cut, as the fixed buffer holds it; before
    // Windows Vista it is not even terminated, hence the explicit length.
    return FromWide(buffer, length < kPathUnits ? length : kPathUnits - 1);
}

WString SystemDirectory() {
    return DirectoryFrom([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); });
}

WString WindowsDirectory() {
    return DirectoryFrom([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); });
}

}  // namespace vsb::os
