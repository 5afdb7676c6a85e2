#pragma once
// The boxes registered under the product key: their ON or OFF state, the numbered list that
// Begin and Stop print, and the choice of one box by index or by quoted name.
#include <cstdint>
#include <functional>

#include "platform/text.h"

namespace vsb {

// Box names are enumerated into 17 units with the NUL: a longer name ends the enumeration.
inline constexpr std::size_t kBoxNameCapacity = 17;
// Longest answer the selection looks at: a 16-unit name with its two quotes.
inline constexpr std::size_t kMaxAnswerLength = 18;

enum class BoxCommand { Begin, Stop };

// Acts on one box, given its name as the registry stores it; returns 0 or -1.
using BoxAction = std::function<int(WStringView box)>;

// ---- Pure parts -----------------------------------------------------------------------------

// One row of the list: three spaces, the index, seven spaces, the name padded with spaces to
// 16 units, six spaces and the state.
//   (1, u"DefaultBox", true) => u"   1       DefaultBox            [ON]\r\n"
[[nodiscard]] WString FormatBoxLine(std::uint32_t index, WStringView name, bool active);

// An answer read as the selection reads it. It is a quoted name when it starts and ends with
// a double quote (a lone quote is both); anything else is an index, converted like _wtoi.
// Only the first 18 units of the answer count.
//   u"\"DefaultBox\"" => quoted, name u"DefaultBox";  u" 2x" => index 2;  u"abc" => index 0
struct BoxAnswer {
    bool quoted = false;
    WString name;         // the name sought, when quoted
    long long index = 0;  // the index sought, when not quoted
};
[[nodiscard]] BoxAnswer ParseBoxAnswer(WStringView answer);
// True when the box at 1-based `position` named `name` is the one `answer` asks for. Names
// compare without regard to letter case.
[[nodiscard]] bool AnswerSelects(const BoxAnswer& answer, std::uint32_t position, WStringView name);

// ---- Registry --------------------------------------------------------------------------------

// True when `box` is one plain directory name and its key below SandBox opens with full
// access. Begin and Stop test this before they touch anything.
[[nodiscard]] bool BoxKeyOpens(WStringView box);
// 1 when HKEY_USERS\SandBox_<box>\SYNC opens with full access (the box is ON), else 0.
[[nodiscard]] int IsBoxActive(WStringView box);
// Prints the command's first line, the heading and one row per box in enumeration order.
// 0 when the SandBox key opens (even when it holds no box), -1 when it does not; then nothing
// follows the two heading lines.
int ListBoxes(BoxCommand command);
// Finds the box that `answer` names and calls `action` with its stored name. 0 when a box
// matched and its action did not return -1; -1 when nothing matched, the action returned -1
// or the SandBox key did not open.
[[nodiscard]] int SelectBox(WStringView answer, const BoxAction& action);

}  // namespace vsb
