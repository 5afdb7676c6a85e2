#pragma once
// Line input, the yes/no rule and the pause.
#include "platform/text.h"

namespace vsb {

// Longest line kept, in UTF-16 units (a 256-unit buffer with its NUL).
inline constexpr std::size_t kMaxLineLength = kLineCapacity - 1;

// Reads one line of standard input: its first 255 units are kept and the rest of the line up
// to the line feed is discarded, never read as the next line. At the end of input with
// nothing read the line is empty and InputEnded() becomes true.
[[nodiscard]] WString ReadLine();
// True once standard input has ended.
[[nodiscard]] bool InputEnded();
// The yes/no rule: yes exactly when the whole line equals "Y" in either case.
[[nodiscard]] bool IsYes(WStringView line);
// Prints "Press any key to continue . . . " and waits for one key on the console. When
// standard input is not a console it reads nothing, so piped input is never eaten.
void Pause();

}  // namespace vsb
