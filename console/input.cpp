#include "console/input.h"

#include "console/print.h"
#include "platform/console.h"

namespace vsb {

namespace {
bool g_input_ended = false;
}  // namespace

WString ReadLine() {
    auto line = os::ReadInputLine();
    if (!line) {
        g_input_ended = true;
        return {};
    }
    g_input_ended = false;
    if (line->size() > kMaxLineLength) line->resize(kMaxLineLength);
    return std::move(*line);
}

bool InputEnded() { return g_input_ended; }

bool IsYes(WStringView line) { return EqualsNoCase(line, u"Y"); }

void Pause() {
    // The command interpreter named by COMSPEC is not started for this: in an elevated
    // process that variable may come from a non-elevated process of the same user.
    PrintPlain(u"Press any key to continue . . . ");
    if (os::InputIsConsole()) os::WaitForKey();
    PrintPlain(u"\r\n");
}

}  // namespace vsb
