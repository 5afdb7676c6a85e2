#pragma once
// The only way into <windows.h>: every Win32 source of ours includes this header first, so
// mingw-w64 and MSVC see the same API surface and the same character set.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif

#include <windows.h>

#include <cstddef>

#include "platform/text.h"

static_assert(sizeof(wchar_t) == 2, "Win32 wide text is UTF-16: wchar_t must be 2 bytes");
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace vsb::os::win32 {

// Our text and the API's text are both UTF-16; only the character type differs.
inline const wchar_t* AsWide(const WString& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* AsWide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

// A NUL-terminated copy of a view, for calls that take LPCWSTR: a view need not end in NUL.
class WideZ {
  public:
    explicit WideZ(WStringView text) : text_(text) {}
    [[nodiscard]] const wchar_t* get() const { return AsWide(text_); }

  private:
    WString text_;
};

// Text of the API back into ours: up to the first NUL, or exactly `length` units.
inline WString FromWide(const wchar_t* text) {
    return text == nullptr ? WString() : WString(reinterpret_cast<const char16_t*>(text));
}
inline WString FromWide(const wchar_t* text, std::size_t length) {
    return WString(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace vsb::os::win32
