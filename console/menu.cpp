/*
 * Drives the console: it prints the banner, then runs passes that each show the menu, read a line,
 * map it through the dispatch table and run the chosen command. The menu's colours follow
 * IsInstalled, which is read again before every pass. A bad command suppresses the menu on the
 * next pass, so only the prompt is repeated. Ended input and the exit command both run
 * ExitSequence and report kPassExited, which ends the loop.
 */
#include "console/menu.h"

#include <array>
#include <cstdint>

#include "boxes/begin.h"
#include "boxes/stop.h"
#include "console/input.h"
#include "console/print.h"
#include "console/quit.h"
#include "install/install.h"
#include "install/layout.h"
#include "install/remove.h"

namespace vsb {

namespace {

struct DispatchRow {
    WStringView key;
    Command command;
};

// Compared in this order; the first match decides.
constexpr std::array<DispatchRow, 15> kDispatch{{
    {u"1", Command::Begin},   {u"Begin", Command::Begin},     {u"2", Command::Stop},
    {u"Stop", Command::Stop}, {u"3", Command::Control},       {u"Control", Command::Control},
    {u"4", Command::Install}, {u"Install", Command::Install}, {u"5", Command::Remove},
    {u"Remove", Command::Remove}, {u"6", Command::Config},    {u"Config", Command::Config},
    {u"7", Command::Help},    {u"Help", Command::Help},       {u"exit", Command::Exit},
}};

struct MenuLine {
    WStringView text;
    // Colour used when the product is installed; not_installed is used otherwise.
    std::uint16_t installed;
    std::uint16_t not_installed;
};

// Install is bright only when the product is not installed, and Begin, Stop, Control, Remove and
// Config only when it is. The notice, the heading, Help and exit keep one colour either way.
constexpr std::array<MenuLine, 10> kMenu{{
    {u"\r\n\t[NOTICE] YOU CAN PRESS [Ctrl]+[C] TO QUIT AT ANY TIME!\r\n", kYellow, kYellow},
    {u"\r\n[Command]    [Description]\r\n\r\n", kBrightCyan, kBrightCyan},
    {u"    1        Begin (Run program in SandBox)\r\n", kBrightWhite, kDarkGrey},
    {u"    2        Stop (Terminate program running in SandBox)\r\n", kBrightWhite, kDarkGrey},
    {u"    3        Control (Control SandBox)\r\n", kBrightWhite, kDarkGrey},
    {u"    4        Install (Install SandBox into computer)\r\n", kDarkGrey, kBrightWhite},
    {u"    5        Remove (Remove SandBox from computer)\r\n", kBrightWhite, kDarkGrey},
    {u"    6        Config (Change settings of SandBox)\r\n", kBrightWhite, kDarkGrey},
    {u"    7        Help (Show detail help information)\r\n", kBrightWhite, kBrightWhite},
    {u"   exit      Exit (Quit SandBox)\r\n", kBrightWhite, kBrightWhite},
}};

}  // namespace

Command ParseCommand(WStringView line) {
    for (const auto& row : kDispatch) {
        // Digits and words lead to the same command; exit has no digit.
        if (EqualsNoCase(line, row.key)) return row.command;
    }
    return Command::Bad;
}

void PrintBanner() {
    PrintPlain(u"\r\n\r\n");
    PrintColorW(u"\t\tVantrel-SandBox Controller  (Console Version)\r\n", kYellow);
    PrintPlain(u"\r\n\r\n");
    PrintColorW(u"\t\t\tLet us create a virtual world!\r\n", kYellow);
}

void PrintMenu(int installed) {
    for (const auto& line : kMenu) {
        // Any non-zero value selects the installed colour, not only 1.
        PrintColorW(line.text, installed != 0 ? line.installed : line.not_installed);
    }
}

int CmdNotDone() {
    PrintPlain(u"\r\n[NOTIFY] Sorry!Not done yet!\r\n");
    return 0;
}

int ShowMenuAndDispatch(int installed, int showMenu) {
    if (showMenu == 1) PrintMenu(installed);
    PrintColorW(u"\r\n[NOTIFY] Please input command:\r\n", kBrightGreen);
    const WString line = ReadLine();
    // This is checked before parsing because ended input yields an empty line. That line would
    // parse as Bad, and the loop would prompt forever without reading anything.
    if (InputEnded()) {
        // Nothing more will come: a script piping commands in must terminate.
        ExitSequence();
        return kPassExited;
    }
    switch (ParseCommand(line)) {
        // The commands' return values are not used; the pass result depends only on the kind of
        // command and on whether input has ended.
        case Command::Begin: CmdBegin(); break;
        case Command::Stop: CmdStop(); break;
        case Command::Install: CmdInstall(); break;
        case Command::Remove: CmdRemove(); break;
        case Command::Control:
        case Command::Config:
        case Command::Help: CmdNotDone(); break;
        case Command::Exit: ExitSequence(); return kPassExited;
        case Command::Bad:
            PrintColorW(u"\r\n[NOTIFY] Bad command.\r\n", kBrightRed);
            // A bad line was read successfully, so input has not ended and the second check is not
            // needed.
            return kPassBadCommand;
    }
    if (InputEnded()) {
        // The input ended while the command waited for an answer.
        ExitSequence();
        return kPassExited;
    }
    return kPassCommand;
}

void RunCommandLoop() {
    PrintBanner();
    // Starting from kPassCommand makes the first pass show the menu.
    int previous = kPassCommand;
    for (;;) {
        // For example, a bad command returns -1, so the next pass gets showMenu 0 and prints only
        // the prompt. After any command that ran, showMenu is 1 again.
        previous = ShowMenuAndDispatch(IsInstalled(), previous != kPassBadCommand ? 1 : 0);
        if (previous == kPassExited) return;
    }
}

}  // namespace vsb
