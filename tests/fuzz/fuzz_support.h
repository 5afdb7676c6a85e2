#pragma once
// Helpers for the fuzz targets: turning bytes into UTF-16 text and failing loudly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace vsb::fuzz {

// Pairs of bytes as little-endian UTF-16 units; an odd last byte becomes one unit.
inline WString Utf16(const std::uint8_t* data, std::size_t size) {
    WString text;
    text.reserve(size / 2 + 1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    if (size % 2) text.push_back(data[size - 1]);
    return text;
}

#define VSB_FUZZ_CHECK(condition)                                                 \
    do {                                                                          \
        if (!(condition)) {                                                       \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                               \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

}  // namespace vsb::fuzz
