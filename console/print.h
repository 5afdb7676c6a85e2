#pragma once
// Coloured console output. Every print reaches standard output before it returns, and every
// coloured print restores the attribute that was in force before it.
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace vsb {

// Console attributes of the palette, all on a black background.
enum Attribute : std::uint16_t {
    kLightGrey = 7,     // set after the user declines to quit
    kDarkGrey = 8,      // menu items that do not fit the install state
    kBrightBlue = 9,    // inventory lines
    kBrightGreen = 10,  // prompts and success messages
    kBrightCyan = 11,   // progress and table headings
    kBrightRed = 12,    // failures and warnings
    kYellow = 14,       // banner
    kBrightWhite = 15,  // questions, quit notices, fitting menu items, box rows
};

// Prints wide `text` in `attribute`, then restores the previous attribute. The text is data:
// "%s" or "%d" inside it is printed literally.
void PrintColorW(WStringView text, std::uint16_t attribute);
// The same for narrow text the system delivers in bytes; the bytes are not converted.
void PrintColorA(std::string_view text, std::uint16_t attribute);
// Prints wide `text` in the console's current attribute.
void PrintPlain(WStringView text);

}  // namespace vsb
