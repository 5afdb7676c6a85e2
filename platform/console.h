#pragma once
// Console and dialogs service: attributes, output that reaches its destination before the
// call returns, line input, the key wait, the window's close command, the quit confirmation,
// the open-file dialog, the runtime locale, the interrupt handler and process exit.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace vsb::os {

// Attribute of standard output, or empty when it is not a console.
[[nodiscard]] std::optional<std::uint16_t> GetTextAttribute();
// Sets the attribute of standard output; no effect when it is not a console.
void SetTextAttribute(std::uint16_t attribute);
// Writes wide text (converted under the runtime locale) / narrow bytes unchanged to standard
// output and flushes it. The text is data: no format directive in it is interpreted.
void WriteWide(WStringView text);
void WriteNarrow(std::string_view text);

// Reads one line of standard input up to the line feed, without CR and LF, converted to UTF-16
// under the runtime locale. The whole line is returned, however long. Empty optional at the
// end of input with nothing read.
[[nodiscard]] std::optional<WString> ReadInputLine();
// True when standard input is a console (keys can be waited for).
[[nodiscard]] bool InputIsConsole();
// Waits for one key press on the console input.
void WaitForKey();

[[nodiscard]] WString ReadConsoleTitle();
void WriteConsoleTitle(WStringView title);
// Removes / re-inserts the SC_CLOSE item of the system menu of the top-level window titled
// `window_title`. Nothing happens when no window bears that title.
void RemoveCloseCommand(WStringView window_title);
void InsertCloseCommand(WStringView window_title);

// Modal message box without owner: OK/Cancel, question icon, set foreground. True for OK.
[[nodiscard]] bool ConfirmOkCancel(WStringView text, WStringView caption);
// The open-file dialog for a program: full path of the chosen file, or empty on cancel.
[[nodiscard]] std::optional<WString> ChooseProgramFile();

// Selects the runtime locale "chs" for all categories.
void SelectRuntimeLocale();
// Registers `handler` for SIGINT with the runtime (one-shot, as the runtime delivers it).
void RegisterInterruptHandler(void (*handler)(int));
// Ends the process with `code`. The fake records the code and returns.
void EndProcess(int code);

}  // namespace vsb::os
