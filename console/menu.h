#pragma once
// The banner, the command menu and the command loop.
#include "platform/text.h"

namespace vsb {

// Pass results of ShowMenuAndDispatch.
inline constexpr int kPassCommand = 0;     // a command ran: show the menu again
inline constexpr int kPassBadCommand = -1; // a bad command: prompt only
inline constexpr int kPassExited = 1;      // the exit sequence ran (only returns on the fakes)

enum class Command { Begin, Stop, Control, Install, Remove, Config, Help, Exit, Bad };
// Dispatch table lookup: whole line against whole key, without regard to case.
//   u"1" => Begin, u"BEGIN" => Begin, u"exit" => Exit, u" 1" => Bad, u"01" => Bad
[[nodiscard]] Command ParseCommand(WStringView line);

// Prints the banner.
void PrintBanner();
// Prints the menu coloured by the install state (0 = not installed).
void PrintMenu(int installed);
// Prints "\r\n[NOTIFY] Sorry!Not done yet!\r\n" in the current attribute; returns 0.
int CmdNotDone();

// One pass: the menu when showMenu == 1, the prompt, one line, its command. Returns the pass
// result. At the end of input the exit sequence runs.
int ShowMenuAndDispatch(int installed, int showMenu);
// Prints the banner and runs passes until the exit sequence; returns only on the fakes.
void RunCommandLoop();

}  // namespace vsb
