/*
 * Checks AdjustPrivileges, which enables each privilege from a fixed list and prints a heading
 * pair, adding one failure line per privilege it cannot enable. The tests vary which privileges
 * the fake token holds and read the printed text with its console attribute; attribute 12 marks
 * the failure lines. A full success returns 1, any failure returns -1, and a repeat call must
 * behave the same.
 */
#include <gtest/gtest.h>

#include "selfcheck/privileges.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using testing::Out;
using testing::Prints;

// The fourteen privileges the tests expect to be enabled; 14 is the failure-line count when none
// can be.
const char16_t* const kAll[] = {
    u"SeBackupPrivilege", u"SeChangeNotifyPrivilege", u"SeCreatePagefilePrivilege",
    u"SeDebugPrivilege", u"SeIncreaseBasePriorityPrivilege", u"SeIncreaseQuotaPrivilege",
    u"SeLoadDriverPrivilege", u"SeProfileSingleProcessPrivilege", u"SeRestorePrivilege",
    u"SeSecurityPrivilege", u"SeShutdownPrivilege", u"SeSystemEnvironmentPrivilege",
    u"SeSystemtimePrivilege", u"SeTakeOwnershipPrivilege"};

// Builds the held set as every listed privilege except those named; erasing a name not in the set
// changes nothing.
std::set<WString> AllBut(std::initializer_list<const char16_t*> missing) {
    std::set<WString> held(std::begin(kAll), std::end(kAll));
    for (auto m : missing) held.erase(m);
    return held;
}

class PrivilegesTest : public testing::FakeTest {};

TEST_F(PrivilegesTest, AllHeldPrintsOnlyTheHeadingsTwiceOver) {
    // Runs twice so that a second call, with everything already enabled, still returns 1 and
    // prints only the two headings.
    for (int call = 0; call < 2; ++call) {
        fake::ClearOutput();
        EXPECT_EQ(AdjustPrivileges(), 1);
        const auto prints = Prints();
        ASSERT_EQ(prints.size(), 2u);
        EXPECT_EQ(prints[0], std::make_pair(std::string("Adjusting privileges...Please wait for a moment...\r\n\r\n"), 11));
        EXPECT_EQ(prints[1].first, "Adjusting privileges...\r\n\r\n");
    }
    for (auto name : kAll) EXPECT_TRUE(fake::PrivilegeEnabled(name)) << NarrowAscii(name);
}

TEST_F(PrivilegesTest, EachMissingPrivilegeGetsItsRedLineInTableOrder) {
    struct Case {
        std::set<WString> held;
        std::vector<std::string> lines;
    } cases[] = {
        {AllBut({u"SeTakeOwnershipPrivilege"}),
         {"Enable [SE_TAKE_OWNERSHIP_NAME] privilege failed!\r\n"}},
        {AllBut({u"SeTakeOwnershipPrivilege", u"SeBackupPrivilege", u"SeSecurityPrivilege"}),
         {"Enable [SE_BACKUP_NAME] privilege failed!\r\n",
          "Enable [SE_SECURITY_NAME] privilege failed!\r\n",
          "Enable [SE_TAKE_OWNERSHIP_NAME] privilege failed!\r\n"}},
        {{}, {}},
    };
    for (auto& c : cases) {
        // Reset rather than SetUp, so each case starts from the fake's default token before its
        // held set is applied.
        fake::Reset();
        fake::SetHeldPrivileges(c.held);
        EXPECT_EQ(AdjustPrivileges(), -1);
        const auto prints = Prints();
        std::vector<std::string> red;
        for (const auto& [text, attribute] : prints) {
            // Only attribute-12 prints are collected, in print order, so the order of failure
            // lines is checked too.
            if (attribute == 12) red.push_back(text);
        }
        if (c.held.empty()) {
            EXPECT_EQ(red.size(), 14u);
        } else {
            EXPECT_EQ(red, c.lines);
            // Failure lines follow the headings, so the last print is the last failure line.
            EXPECT_EQ(prints.back().first, c.lines.back());
        }
        // The privileges after a failure are still enabled.
        for (const auto& name : c.held) EXPECT_TRUE(fake::PrivilegeEnabled(name));
    }
}

TEST_F(PrivilegesTest, TokenThatCannotBeOpenedFailsEveryRow) {
    // Every enable attempt fails, so each of the fourteen rows prints its failure line.
    fake::FailOperations("EnablePrivilege");
    EXPECT_EQ(AdjustPrivileges(), -1);
    EXPECT_EQ(testing::Count(Out(), "privilege failed!\r\n"), 14u);
}

}  // namespace
}  // namespace vsb
