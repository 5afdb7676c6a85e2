/*
 * Tests the console front end: the menu and its colours, command parsing, the command loop with
 * its prompts and exit sequence, line input, yes answers, coloured printing and the Ctrl+C
 * handler. Output is read back through Prints, which pairs each printed text with its console
 * attribute, and through AttributeOf and Count. Input comes from fake::FeedInput, and reaching the
 * end of input runs the same exit sequence as "exit".
 */
#include <gtest/gtest.h>

#include "console/entry.h"
#include "console/input.h"
#include "console/menu.h"
#include "console/print.h"
#include "console/quit.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using testing::AttributeOf;
using testing::Count;
using testing::Out;
using testing::Prints;

class ConsoleTest : public testing::FakeTest {};

constexpr const char* kMenuItems[] = {
    "    1        Begin (Run program in SandBox)\r\n",
    "    2        Stop (Terminate program running in SandBox)\r\n",
    "    3        Control (Control SandBox)\r\n",
    "    4        Install (Install SandBox into computer)\r\n",
    "    5        Remove (Remove SandBox from computer)\r\n",
    "    6        Config (Change settings of SandBox)\r\n",
    "    7        Help (Show detail help information)\r\n",
    "   exit      Exit (Quit SandBox)\r\n",
};

TEST_F(ConsoleTest, MenuColoursFollowTheInstallState) {
    // 8 is the dimmed attribute and 15 the bright one. When installed, only Install is dimmed;
    // when not installed, every command but Install, Help and exit is dimmed.
    const int installed[] = {15, 15, 15, 8, 15, 15, 15, 15};
    const int not_installed[] = {8, 8, 8, 15, 8, 8, 15, 15};
    for (int state : {1, 0}) {
        fake::ClearOutput();
        PrintMenu(state);
        const auto prints = Prints();
        ASSERT_EQ(prints.size(), 10u);
        EXPECT_EQ(prints[0], std::make_pair(std::string("\r\n\t[NOTICE] YOU CAN PRESS [Ctrl]+[C] "
                                                        "TO QUIT AT ANY TIME!\r\n"),
                                            14));
        EXPECT_EQ(prints[1], std::make_pair(std::string("\r\n[Command]    [Description]\r\n\r\n"), 11));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(prints[i + 2].first, kMenuItems[i]);
            EXPECT_EQ(prints[i + 2].second, state ? installed[i] : not_installed[i]) << i;
        }
    }
}

TEST_F(ConsoleTest, DispatchTableMatchesWholeKeysInAnyCase) {
    // Keys match whole and in any case. No space is trimmed, and "01" is not read as 1.
    const std::pair<const char16_t*, Command> cases[] = {
        {u"1", Command::Begin},        {u"begin", Command::Begin},   {u"BEGIN", Command::Begin},
        {u"2", Command::Stop},         {u"sToP", Command::Stop},     {u"3", Command::Control},
        {u"control", Command::Control}, {u"4", Command::Install},   {u"INSTALL", Command::Install},
        {u"5", Command::Remove},       {u"Remove", Command::Remove}, {u"6", Command::Config},
        {u"config", Command::Config},  {u"7", Command::Help},        {u"HELP", Command::Help},
        {u"exit", Command::Exit},      {u"EXIT", Command::Exit},     {u"Exit", Command::Exit},
        {u" 1", Command::Bad},         {u"1 ", Command::Bad},        {u"01", Command::Bad},
        {u"0", Command::Bad},          {u"8", Command::Bad},         {u"quit", Command::Bad},
        {u"", Command::Bad},           {u"Begin ", Command::Bad},    {u"exit\t", Command::Bad},
    };
    for (const auto& [line, command] : cases) {
        EXPECT_EQ(ParseCommand(line), command) << NarrowAscii(line);
    }
}

TEST_F(ConsoleTest, LoopShowsMenuAfterCommandsAndOnlyPromptAfterBadOnes) {
    // "8", "quit" and the empty line are bad commands. "help" leads to the not-done notice and
    // then to the menu again.
    fake::FeedInput({u"8", u"quit", u"help", u"", u"exit"});
    RunCommandLoop();
    const std::string out = Out();
    const std::string prompt = "\r\n[NOTIFY] Please input command:\r\n";
    const std::string menu_head = "\r\n[Command]    [Description]\r\n\r\n";
    // Menu at the start and after "help"; prompt before each of the five lines.
    EXPECT_EQ(Count(out, menu_head), 2u);
    EXPECT_EQ(Count(out, prompt), 5u);
    EXPECT_EQ(Count(out, "\r\n[NOTIFY] Bad command.\r\n"), 3u);
    EXPECT_EQ(AttributeOf("Bad command."), 12);
    EXPECT_EQ(AttributeOf("Please input command"), 10);
    // The two bad commands in a row are each followed by the prompt alone.
    EXPECT_NE(out.find("Bad command.\r\n" + prompt + "\r\n[NOTIFY] Bad command.\r\n" + prompt +
                       "\r\n[NOTIFY] Sorry!Not done yet!\r\n\r\n\t[NOTICE]"),
              std::string::npos);
    // The empty line is also a bad command, and exit runs right after its prompt.
    EXPECT_NE(out.find("Bad command.\r\n" + prompt + "\r\n\t\t[NOTIFY] Exiting process"),
              std::string::npos);
    EXPECT_EQ(fake::ExitCode(), 0);
}

TEST_F(ConsoleTest, NotDoneNoticeKeepsTheCurrentAttribute) {
    // Attribute 7 is set first, so the notice can be seen to keep it rather than set a colour of
    // its own.
    fake::SetCurrentAttribute(7);
    fake::FeedInput({u"3", u"Config", u"7", u"exit"});
    RunCommandLoop();
    EXPECT_EQ(Count(Out(), "\r\n[NOTIFY] Sorry!Not done yet!\r\n"), 3u);
    EXPECT_EQ(AttributeOf("Sorry!Not done yet!"), 7);
}

TEST_F(ConsoleTest, BannerComesOnceBeforeTheFirstMenu) {
    fake::FeedInput({u"7", u"exit"});
    RunCommandLoop();
    const auto prints = Prints();
    ASSERT_GE(prints.size(), 4u);
    EXPECT_EQ(prints[0].first, "\r\n\r\n");
    EXPECT_EQ(prints[1], std::make_pair(std::string("\t\tVantrel-SandBox Controller  (Console Version)\r\n"), 14));
    EXPECT_EQ(prints[2].first, "\r\n\r\n");
    EXPECT_EQ(prints[3], std::make_pair(std::string("\t\t\tLet us create a virtual world!\r\n"), 14));
    // Install is shown bright, as in the not-installed state.
    EXPECT_EQ(AttributeOf("    4        Install"), 15);  // not installed
}

TEST_F(ConsoleTest, EndOfInputRunsTheExitSequence) {
    // After "7" the input ends. The end is not taken as a bad command; it runs the exit sequence
    // and gives the close command back.
    fake::FeedInput({u"7"});
    RunCommandLoop();
    const std::string out = Out();
    EXPECT_EQ(Count(out, "Bad command."), 0u);
    EXPECT_NE(out.find("\r\n\t\t[NOTIFY] Exiting process...Please wait for a moment...\r\n"),
              std::string::npos);
    EXPECT_EQ(fake::ExitCode(), 0);
    EXPECT_TRUE(fake::CloseCommandPresent());
}

TEST_F(ConsoleTest, LongLineKeepsItsFirst255UnitsAndDropsTheRest) {
    // ReadLine keeps 255 units of a line and drops the rest of that line, so the trailing "exit"
    // is never read. InputEnded turns true only after a read past the last line returns empty.
    const WString line = WString(255, u'a') + u"exit";  // "exit" must not become a command
    fake::FeedInput({line, WString(255, u'b')});
    EXPECT_EQ(ReadLine(), WString(255, u'a'));
    EXPECT_EQ(ReadLine(), WString(255, u'b'));
    EXPECT_FALSE(InputEnded());
    EXPECT_EQ(ReadLine(), u"");
    EXPECT_TRUE(InputEnded());
}

TEST_F(ConsoleTest, YesIsExactlyOneY) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Y", true}, {u"y", true}, {u"yes", false}, {u"Yes", false}, {u" Y", false},
        {u"Y ", false}, {u"N", false}, {u"", false}, {u"YY", false},
    };
    for (const auto& [line, yes] : cases) EXPECT_EQ(IsYes(line), yes) << NarrowAscii(line);
}

TEST_F(ConsoleTest, PauseWaitsForAKeyOnlyOnAConsole) {
    // The prompt is printed in both cases, but only console input waits for a key. The fed line
    // stays unread for the next ReadLine.
    for (bool console : {false, true}) {
        fake::Reset();
        fake::SetInputIsConsole(console);
        fake::FeedInput({u"exit"});
        Pause();
        EXPECT_EQ(fake::KeyWaits(), console ? 1 : 0);
        EXPECT_NE(Out().find("Press any key to continue . . . "), std::string::npos);
        EXPECT_EQ(ReadLine(), u"exit");  // piped input is never eaten
    }
}

TEST_F(ConsoleTest, PrintColorRestoresThePreviousAttributeAndPrintsFormatsLiterally) {
    fake::SetCurrentAttribute(3);
    // Text is printed as given, not used as a format: %s, %d and %n reach the output unchanged.
    // The attribute in force before is restored afterwards.
    PrintColorW(u"%s and %d", 12);
    PrintColorA("%s%n%d", 9);
    EXPECT_EQ(fake::CurrentAttribute(), 3);
    EXPECT_EQ(Prints()[0], std::make_pair(std::string("%s and %d"), 12));
    EXPECT_EQ(Prints()[1], std::make_pair(std::string("%s%n%d"), 9));
    EXPECT_TRUE(fake::Output()[1].narrow);
}

TEST_F(ConsoleTest, PrintWithoutConsoleWritesTextWithoutColour) {
    // Without a console only the text is written, and the attribute stays 7.
    fake::SetOutputIsConsole(false);
    PrintColorW(u"plain", 12);
    EXPECT_EQ(Out(), "plain");
    EXPECT_EQ(fake::CurrentAttribute(), 7);
}

TEST_F(ConsoleTest, CtrlCDeclinedThenConfirmed) {
    RunController();  // no input: starts, then ends at once
    ASSERT_EQ(fake::InterruptHandler(), &OnCtrlC);
    fake::Reset();
    fake::SetCurrentAttribute(14);
    // The first confirmation is declined and the second accepted.
    fake::QueueConfirmAnswers({false, true});
    OnCtrlC(2);
    EXPECT_EQ(fake::InterruptHandler(), &OnCtrlC);  // registered again after declining
    // Declining leaves attribute 7, and PrintPlain later prints in that attribute even after a
    // coloured print.
    EXPECT_EQ(fake::CurrentAttribute(), 7);
    // No exit code is set while the user keeps running.
    EXPECT_FALSE(fake::ExitCode());
    PrintColorW(u"x", 10);
    PrintPlain(u"later");
    EXPECT_EQ(Prints().back(), std::make_pair(std::string("later"), 7));
    OnCtrlC(2);
    EXPECT_EQ(fake::ExitCode(), 0);
    const auto boxes = fake::ConfirmBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, u"Do you want to quit Vantrel-SandBox Controller?");
    EXPECT_EQ(boxes[0].second, u"Vantrel-SandBox Quit confirm");
    const std::string out = Out();
    // The question notice is printed for each Ctrl+C, the continue notice only for the declined
    // one.
    EXPECT_EQ(Count(out, "\r\n\t\t[NOTIFY] Ask if user want to quit.\r\n"), 2u);
    EXPECT_EQ(Count(out, "\r\n\t\t[NOTIFY] Continue running.\r\n"), 1u);
    EXPECT_EQ(AttributeOf("Continue running."), 15);
    EXPECT_EQ(AttributeOf("Exiting process"), 15);
}

TEST_F(ConsoleTest, StartUpTakesTheCloseCommandAndSetsTitle) {
    // DisableCloseButton removes the window's close command; the controller's exit sequence
    // restores it.
    DisableCloseButton();
    EXPECT_FALSE(fake::CloseCommandPresent());
    fake::FeedInput({u"7"});
    RunController();
    EXPECT_TRUE(fake::CloseCommandPresent());  // given back by the exit sequence
    // Startup also sets the runtime locale and the console title.
    EXPECT_EQ(fake::RuntimeLocale(), u"chs");
    EXPECT_EQ(fake::ConsoleTitle(), u"Vantrel-SandBox -- Press [Ctrl]+[C] to quit!");
    EXPECT_EQ(fake::ExitCode(), 0);
}

}  // namespace
}  // namespace vsb
