#pragma once
// Text as the system counts it: UTF-16 code units on every build, so that the limits of
// lines, answers, box names and paths are the same in native tests and on Windows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vsb {

using WString = std::u16string;
using WStringView = std::u16string_view;

// Capacities of the fixed buffers, in UTF-16 units including the terminating NUL.
inline constexpr std::size_t kLineCapacity = 256;     // input lines and registry key paths
inline constexpr std::size_t kKeyPathCapacity = 256;
inline constexpr std::size_t kPathCapacity = 260;     // file and directory paths

// Case-insensitive equality of whole strings: ASCII and Latin-1 letters fold, like _wcsicmp
// under the program's locale for the names and keys the program handles.
[[nodiscard]] bool EqualsNoCase(WStringView a, WStringView b);

// ASCII-only widening for fixed texts and numbers: "abc" => u"abc".
[[nodiscard]] WString Widen(std::string_view ascii);

// Narrowing of UTF-16 for diagnostics and tests: non-ASCII units become '?'.
[[nodiscard]] std::string NarrowAscii(WStringView text);

// Decimal conversion as the C runtime's _wtoi: leading white space, an optional sign, then
// digits up to the first non-digit; no digits => 0. Saturates instead of overflowing.
[[nodiscard]] long long ParseDecimalPrefix(WStringView text);

// String value data as the registry stores it: UTF-16LE units and a terminating NUL unit.
//   u"C:\\SandBox" => 22 bytes
[[nodiscard]] std::vector<std::uint8_t> StringValueBytes(WStringView text);
// The text of string value data: the UTF-16LE units before the first NUL unit. Empty optional
// when no NUL unit lies within the data.
[[nodiscard]] std::optional<WString> TextBeforeNul(std::span<const std::uint8_t> bytes);

}  // namespace vsb
