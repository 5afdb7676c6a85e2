/*
 * Tests the box list shown by the Begin and Stop commands. FormatBoxLine builds each row.
 * ListBoxes prints the headings and the rows in name order, and stops at the first name too long
 * for the column. IsBoxActive decides ON or OFF from the box's SYNC key. SelectBox and
 * RunBoxCommand turn the user's answer into one call of the given action with the stored box name.
 * Output is checked through Prints, which pairs each printed text with its console attribute, and
 * through Out, the joined text.
 */
#include "boxes/box_list.h"

#include <gtest/gtest.h>

#include "boxes/box_command.h"
#include "tests/unit/box_fixture.h"

namespace vsb {
namespace {

using os::Root;
using testing::BoxTest;
using testing::Out;
using testing::Prints;

// Sixteen units exactly, the widest name the column holds; the next constant is one unit longer.
constexpr const char16_t* kSixteen = u"SixteenCharBox16";
constexpr const char16_t* kSeventeen = u"TooLongBoxName017";

// The index is not padded. In the last case the two-digit 12 pushes the name one column right, and
// "A" is followed by 15 padding spaces plus the six separating spaces, 21 in all.
TEST(BoxLineTest, NameFieldIsSixteenWideAndStateFollowsSixSpaces) {
    const struct {
        std::uint32_t index;
        const char16_t* name;
        bool active;
        const char16_t* line;
    } cases[] = {
        {1, u"DefaultBox", true, u"   1       DefaultBox            [ON]\r\n"},
        {2, u"DefaultBox", false, u"   2       DefaultBox            [OFF]\r\n"},
        {3, kSixteen, false, u"   3       SixteenCharBox16      [OFF]\r\n"},
        {12, u"A", true, u"   12       A                     [ON]\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatBoxLine(c.index, c.name, c.active), c.line) << NarrowAscii(c.name);
    }
}

class BoxListTest : public BoxTest {
  protected:
    void SetUp() override {
        BoxTest::SetUp();
        // Enumerated alphabetically: the 17-unit name comes third and ends the list there.
        AddBoxes({u"Zulu", kSeventeen, u"DefaultBox", kSixteen, u"alpha"});
    }
};

// Only DefaultBox has a SYNC key, so it alone shows ON. The list still returns 0 although it
// stopped before TooLongBoxName017 and Zulu. The headings use attributes 10 and 11, and the rows
// use 15.
TEST_F(BoxListTest, ListStopsAtTheFirstNameThatDoesNotFitAndShowsEachState) {
    fake::CreateKey(Root::Users, u"SandBox_DefaultBox\\SYNC");
    // Mounted but without SYNC, as after a Stop whose unmount failed: OFF.
    fake::CreateKey(Root::Users, u"SandBox_alpha\\USER");
    EXPECT_EQ(ListBoxes(BoxCommand::Begin), 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"\r\n[NOTIFY] Choose a SandBox from list to begin.\r\n", 10},
        {"\r\n[INDEX]    [NAME]                [STATE]\r\n\r\n", 11},
        {"   1       alpha                 [OFF]\r\n", 15},
        {"   2       DefaultBox            [ON]\r\n", 15},
        {"   3       SixteenCharBox16      [OFF]\r\n", 15},
    };
    EXPECT_EQ(Prints(), expected);
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(BoxListTest, SyncKeyWithoutFullAccessCountsAsOff) {
    fake::DenyFullAccess(Root::Users, u"SandBox_DefaultBox\\SYNC");
    EXPECT_EQ(IsBoxActive(u"DefaultBox"), 0);
    fake::CreateKey(Root::Users, u"SandBox_Zulu\\SYNC");
    // The name is matched without regard to case: "zulu" finds the key created for Zulu.
    EXPECT_EQ(IsBoxActive(u"zulu"), 1);
}

TEST_F(BoxListTest, UnreadableSandBoxKeyEndsAfterTheHeadings) {
    fake::DenyFullAccess(Root::LocalMachine, testing::kSandBoxKey);
    // With the box root unreadable, only the two headings are printed and -1 is returned.
    EXPECT_EQ(ListBoxes(BoxCommand::Stop), -1);
    ASSERT_EQ(Prints().size(), 2u);
    EXPECT_EQ(Prints()[0].first, "\r\n[NOTIFY] Choose a SandBox from list to stop.\r\n");
    int calls = 0;
    // After a failed listing no answer can select a box, so the action is never run.
    EXPECT_EQ(SelectBox(u"1", [&](WStringView) { return ++calls, 0; }), -1);
    EXPECT_EQ(calls, 0);
}

TEST_F(BoxListTest, AnswersSelectByIndexOrQuotedNameAndPassTheStoredName) {
    enum Said { kSuccess, kFailure, kInvalid };
    // An index answer is read as a number after optional leading space and a plus sign, and
    // trailing text is ignored, so "2x" picks 2. A quoted name matches in any case but must be
    // closed, with nothing after the quote. The action always receives the stored spelling.
    const struct {
        const char16_t* answer;
        const char16_t* chosen;  // nullptr: the action is not called
        Said said;
    } cases[] = {
        {u"1", u"alpha", kSuccess},
        {u" 2", u"DefaultBox", kSuccess},
        {u"\t+2", u"DefaultBox", kSuccess},
        {u"2x", u"DefaultBox", kSuccess},
        {u"3", kSixteen, kSuccess},
        {u"4", nullptr, kFailure},  // the 17-unit name: not selectable
        {u"5", nullptr, kFailure},  // behind it: not reached
        {u"0", nullptr, kFailure},
        {u"-1", nullptr, kFailure},
        {u"abc", nullptr, kFailure},
        {u"DefaultBox", nullptr, kFailure},
        {u"\"defaultBOX\"", u"DefaultBox", kSuccess},
        {u"\"ALPHA\"", u"alpha", kSuccess},
        {u"\"sixteencharbox16\"", kSixteen, kSuccess},  // 18 units: the longest answer
        {u"\"Zulu\"", nullptr, kFailure},
        {u"\"", nullptr, kFailure},
        {u"\"\"", nullptr, kFailure},
        {u"\"DefaultBox", nullptr, kFailure},
        {u"DefaultBox\"", nullptr, kFailure},
        {u"\"DefaultBox\" ", nullptr, kFailure},
        {u"\"TooLongBoxName017\"", nullptr, kInvalid},  // 19 units
        {u"", nullptr, kInvalid},
    };
    // Each answer goes through the whole Stop command, so listing, prompt and result message all
    // come from one call on freshly cleared output.
    for (const auto& c : cases) {
        SCOPED_TRACE(NarrowAscii(c.answer));
        fake::ClearOutput();
        fake::FeedInput({c.answer});
        std::vector<WString> calls;
        const int result = RunBoxCommand(BoxCommand::Stop, [&](WStringView box) {
            calls.emplace_back(box);
            return 0;
        });
        EXPECT_EQ(result, c.said == kSuccess ? 0 : -1);
        EXPECT_EQ(calls, c.chosen ? std::vector<WString>{c.chosen} : std::vector<WString>{});
        const std::string out = Out();
        const auto once_if = [](bool b) { return b ? 1u : 0u; };
        EXPECT_EQ(testing::Count(out, "[NOTIFY] SandBox stop sucessfully!"),
                  once_if(c.said == kSuccess));
        EXPECT_EQ(testing::Count(out, "[NOTIFY] Stop SandBox failed!"),
                  once_if(c.said != kSuccess));
        EXPECT_EQ(testing::Count(out, "Invaild INDEX or NAME of SandBox!"),
                  once_if(c.said == kInvalid));
    }
}

// An action result of 7 still reports success while -1 reports failure, both for SelectBox called
// directly and for the full Begin command.
TEST_F(BoxListTest, ActionResultDecidesTheMessage) {
    const struct {
        int action_result;
        int result;
        const char* message;
        int attribute;
    } cases[] = {
        {0, 0, "\r\n[NOTIFY] SandBox begin sucessfully!\r\n", 10},
        {7, 0, "\r\n[NOTIFY] SandBox begin sucessfully!\r\n", 10},
        {-1, -1, "\r\n[NOTIFY] Begin SandBox failed!\r\n", 12},
    };
    for (const auto& c : cases) {
        // SelectBox gets its answer "1" as an argument; the fed "2" is the answer for the command
        // run below.
        fake::FeedInput({u"2"});
        EXPECT_EQ(SelectBox(u"1", [&](WStringView) { return c.action_result; }), c.result);
        fake::ClearOutput();
        EXPECT_EQ(RunBoxCommand(BoxCommand::Begin, [&](WStringView) { return c.action_result; }),
                  c.result);
        const auto prints = Prints();
        ASSERT_FALSE(prints.empty());
        EXPECT_EQ(prints.back(), std::make_pair(std::string(c.message), c.attribute));
        // The prompt appears exactly once, so the command asks a single time.
        EXPECT_EQ(testing::Count(Out(),
                                 "Please input the INDEX(eg. 1) or NAME(eg. \"DefaultBox\") "
                                 "of SandBox:\r\n"),
                  1u);
    }
}

TEST_F(BoxListTest, CommandWithoutReadableListStillEndsWithItsFailureMessage) {
    fake::DenyFullAccess(Root::LocalMachine, testing::kSandBoxKey);
    fake::FeedInput({u"1"});
    // With no readable list the command never prompts, yet it still ends with the failure message
    // in attribute 12.
    EXPECT_EQ(RunBoxCommand(BoxCommand::Begin, [](WStringView) { return 0; }), -1);
    const auto prints = Prints();
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ(prints.back(),
              std::make_pair(std::string("\r\n[NOTIFY] Begin SandBox failed!\r\n"), 12));
    EXPECT_EQ(Out().find("Please input"), std::string::npos);
}

}  // namespace
}  // namespace vsb
