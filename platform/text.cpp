/*
 * Helpers for UTF-16 text that need no system call: case-insensitive comparison, ASCII widening
 * and narrowing, _wtoi-style parsing, and conversion between strings and the little-endian byte
 * form of registry string data.
 */
#include "platform/text.h"

#include <limits>

namespace vsb {

namespace {

// Folds only ASCII and Latin-1 capitals to lower case by adding 32, so u'A' (0x41) becomes 0x61
// and 0xC0 becomes 0xE0; every other unit comes back unchanged.
char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // Latin-1 capitals, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

bool EqualsNoCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

WString Widen(std::string_view ascii) {
    WString out;
    out.reserve(ascii.size());
    // The unsigned char cast keeps bytes above 0x7F from sign-extending into huge units.
    for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string NarrowAscii(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

long long ParseDecimalPrefix(WStringView text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr long long kMax = std::numeric_limits<int>::max();
    long long value = 0;
    // Example: u"  -42x" skips two spaces, takes the minus, reads 4 then 42, stops at x and
    // returns -42.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > kMax) value = kMax + 1;  // out of int range: selects nothing either way
    }
    return negative ? -value : value;
}

std::vector<std::uint8_t> StringValueBytes(WStringView text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        // Low byte first, so u"ab" gives 61 00 62 00 00 00.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::optional<WString> TextBeforeNul(std::span<const std::uint8_t> bytes) {
    WString text;
    // An odd trailing byte is never read as half a unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) return text;
        text.push_back(unit);
    }
    return std::nullopt;
}

}  // namespace vsb
