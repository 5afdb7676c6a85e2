/*
 * Reads the box subkeys of the product's SandBox key under HKEY_LOCAL_MACHINE, prints them as a
 * numbered list with each box's ON or OFF state, and finds the box that an answer names. ListBoxes
 * and SelectBox each open the key again and walk it with ForEachBox. So the 1-based index shown in
 * the list is the position that SelectBox matches, as long as the subkeys do not change in
 * between. A box counts as ON when its SYNC key under HKEY_USERS opens.
 */
#include "boxes/box_list.h"

#include <algorithm>
#include <string>

#include "console/print.h"
#include "install/layout.h"
#include "platform/registry.h"

namespace vsb {

namespace {

constexpr std::size_t kNameField = 16;

os::RegKey OpenBoxesKey() {
    return os::OpenKey(os::Root::LocalMachine, *ProductSubkeyPath(u"SandBox"));
}

// Walks the subkeys of the SandBox key from position 0 until the enumeration stops; a name
// that does not fit the buffer stops it as the end of the list does.
template <class Visit>
void ForEachBox(const os::RegKey& boxes, Visit visit) {
    for (std::uint32_t position = 0;; ++position) {
        const auto name = os::EnumSubkey(boxes, position, kBoxNameCapacity);
        if (!name) return;
        // Enumeration positions start at 0 and are shown from 1, so the first subkey is index 1
        // and index 0 matches nothing.
        visit(position + 1, *name);
    }
}

}  // namespace

WString FormatBoxLine(std::uint32_t index, WStringView name, bool active) {
    WString field(kNameField, u' ');
    // A name longer than 16 units is cut to 16, and a shorter one keeps the padding. For example,
    // u"DefaultBox" has 10 units and is followed by 6 spaces, then the six separating spaces.
    field.replace(0, std::min(name.size(), kNameField), name.substr(0, kNameField));
    WString line = u"   " + Widen(std::to_string(index)) + u"       " + field + u"      ";
    line += active ? u"[ON]\r\n" : u"[OFF]\r\n";
    return line;
}

BoxAnswer ParseBoxAnswer(WStringView answer) {
    answer = answer.substr(0, kMaxAnswerLength);
    BoxAnswer parsed;
    if (!answer.empty() && answer.front() == u'"' && answer.back() == u'"') {
        parsed.quoted = true;
        // A lone quote passes both end tests with size 1, so it is quoted and its name stays
        // empty.
        if (answer.size() >= 2) parsed.name = WString(answer.substr(1, answer.size() - 2));
        return parsed;
    }
    parsed.index = ParseDecimalPrefix(answer);
    return parsed;
}

bool AnswerSelects(const BoxAnswer& answer, std::uint32_t position, WStringView name) {
    if (answer.quoted) return EqualsNoCase(name, answer.name);
    // An unquoted answer that is not a number parses to 0, which no 1-based position equals, so it
    // selects nothing.
    return answer.index == static_cast<long long>(position);
}

bool BoxKeyOpens(WStringView box) {
    if (!IsPlainBoxName(box)) return false;
    const auto path = BoxKeyPath(box);
    return path && os::OpenKey(os::Root::LocalMachine, *path).valid();
}

int IsBoxActive(WStringView box) {
    const auto sync = SyncKeyPath(box);
    return sync && os::OpenKey(os::Root::Users, *sync).valid() ? 1 : 0;
}

int ListBoxes(BoxCommand command) {
    PrintColorW(command == BoxCommand::Begin
                    ? u"\r\n[NOTIFY] Choose a SandBox from list to begin.\r\n"
                    : u"\r\n[NOTIFY] Choose a SandBox from list to stop.\r\n",
                kBrightGreen);
    PrintColorW(u"\r\n[INDEX]    [NAME]                [STATE]\r\n\r\n", kBrightCyan);
    const auto boxes = OpenBoxesKey();
    if (!boxes.valid()) return -1;
    ForEachBox(boxes, [](std::uint32_t index, const WString& name) {
        PrintColorW(FormatBoxLine(index, name, IsBoxActive(name) == 1), kBrightWhite);
    });
    return 0;
}

int SelectBox(WStringView answer, const BoxAction& action) {
    const BoxAnswer sought = ParseBoxAnswer(answer);
    const auto boxes = OpenBoxesKey();
    if (!boxes.valid()) return -1;
    int result = -1;
    ForEachBox(boxes, [&](std::uint32_t position, const WString& name) {
        // The walk does not stop at a match. The result stays -1 unless a box matches, and any
        // action result other than -1 becomes 0.
        if (AnswerSelects(sought, position, name)) result = action(name) == -1 ? -1 : 0;
    });
    return result;
}

}  // namespace vsb
