/*
 * Checks the install command's dialogue and outcome on the fake platform. It covers which answers
 * to the first question, and to the second one after a failed self-check, let the install go on;
 * the refusal when a product key already exists; the failure report that lists each missing part
 * of the layout; and a menu session through install and remove. Looping tests call SetUp
 * themselves before each case so every case starts from a fresh seeded platform. Output is
 * compared exactly, CR LF included, together with each print's attribute.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "console/menu.h"
#include "install/install.h"
#include "install/layout.h"
#include "install/remove.h"
#include "tests/unit/install_fixture.h"

namespace vsb {
namespace {

using os::Root;
using namespace testing;

constexpr const char* kQuestion =
    "\r\n[NOTIFY] Do you want to INSTALL SandBox into computer?(Y/N)\r\n";
constexpr const char* kInitFailed = "SandBox initialize failed!\r\n";
constexpr const char* kSecondQuestion =
    "\r\n[NOTIFY] Do you STILL want to INSTALL SandBox into computer? SandBox may not work well "
    "in this system.(Y/N)\r\n";
constexpr const char* kAlreadyInstalled =
    "\r\n[NOTIFY] SandBox already installed on this computer! Please REMOVE it before "
    "installation.\r\n\r\n";

// Only a bare "Y" or "y" counts as yes. "Yes", padded answers, "N", an empty line and end of input
// all count as no.
struct Answer {
    const char16_t* line;  // nullptr: the input ends instead
    bool yes;
};
constexpr Answer kAnswers[] = {
    {u"Y", true},   {u"y", true},  {u"Yes", false}, {u" Y", false},
    {u"Y ", false}, {u"N", false}, {u"", false},    {nullptr, false},
};

// Null entries are dropped, so {nullptr} feeds no lines and the command meets end of input. A null
// in the middle would move every later answer up one question.
void Feed(std::vector<const char16_t*> lines) {
    std::vector<WString> input;
    for (const char16_t* line : lines) {
        if (line) input.emplace_back(line);
    }
    fake::FeedInput(std::move(input));
}

class InstallCommandTest : public InstallFixture {
  protected:
    // No process snapshot: the environment step fails and with it the self-check, while the
    // privileges that the box hive file needs are still enabled.
    static void FailSelfCheck() { fake::FailProcessSnapshot(true); }
};

// The result is 0 for every first answer, refusals included. A refusal must leave exactly the
// question in the output and an empty operation log, because nothing, not even the install state,
// is read.
TEST_F(InstallCommandTest, FirstAnswerDecidesWhetherAnythingHappens) {
    for (const auto& answer : kAnswers) {
        SetUp();
        Feed({answer.line});
        const int result = CmdInstall();
        const std::string what = answer.line ? NarrowAscii(answer.line) : "<end of input>";
        EXPECT_EQ(result, 0) << what;
        EXPECT_EQ(Prints().front(), std::make_pair(std::string(kQuestion), 15)) << what;
        if (answer.yes) {
            EXPECT_EQ(IsInstalled(), 1) << what;
            EXPECT_EQ(AttributeOf(kSuccess), 10) << what;
            EXPECT_EQ(Count(Out(), kPause), 1u) << what;
        } else {
            // Not even the install state is looked at: no message, no pause, no change.
            EXPECT_EQ(Out(), kQuestion) << what;
            EXPECT_TRUE(fake::OperationLog().empty()) << what;
        }
    }
}

// Once the self-check fails, the red init-failed message must come directly before the second
// question. Yes installs and returns 0. Any other answer returns -1, ends the output at the
// question, and leaves no product key and the same file paths as before.
TEST_F(InstallCommandTest, SecondAnswerAfterAFailedSelfCheck) {
    for (const auto& answer : kAnswers) {
        SetUp();
        FailSelfCheck();
        const auto paths_before = fake::AllPaths();
        Feed({u"Y", answer.line});
        const int result = CmdInstall();
        const std::string what = answer.line ? NarrowAscii(answer.line) : "<end of input>";
        const std::string out = Out();
        const auto failed_at = out.find(kInitFailed);
        ASSERT_NE(failed_at, std::string::npos) << what;
        // Puts the second question exactly where the failed message ends, with nothing printed in
        // between.
        EXPECT_EQ(out.find(kSecondQuestion), failed_at + std::string(kInitFailed).size()) << what;
        EXPECT_EQ(AttributeOf(kInitFailed), 12) << what;
        EXPECT_EQ(AttributeOf(kSecondQuestion), 15) << what;
        if (answer.yes) {
            EXPECT_EQ(result, 0) << what;
            EXPECT_EQ(IsInstalled(), 1) << what;
            EXPECT_EQ(AttributeOf(kSuccess), 10) << what;
        } else {
            EXPECT_EQ(result, -1) << what;
            EXPECT_TRUE(out.ends_with(kSecondQuestion)) << what;  // no further message, no pause
            EXPECT_FALSE(fake::KeyExists(Root::LocalMachine, kProductKey)) << what;
            EXPECT_EQ(fake::AllPaths(), paths_before) << what;
        }
    }
}

// From the first creation of the product key on, the log and the resulting files must be the same
// whether the self-check passed or failed. Earlier entries, the self-check's own, may differ.
TEST_F(InstallCommandTest, YesAfterAFailedSelfCheckRunsTheSameSteps) {
    const std::string first_step = "CreateKey HKLM\\SOFTWARE\\VantrelSandbox";
    Feed({u"Y"});
    ASSERT_EQ(CmdInstall(), 0);
    const auto passed_log = LogFrom(first_step);
    const auto passed_paths = fake::AllPaths();
    ASSERT_FALSE(passed_log.empty());

    // SetUp is called again inside the test to reset and reseed the fake before the second
    // install.
    SetUp();
    FailSelfCheck();
    Feed({u"Y", u"Y"});
    ASSERT_EQ(CmdInstall(), 0);
    EXPECT_EQ(LogFrom(first_step), passed_log);
    EXPECT_EQ(fake::AllPaths(), passed_paths);
}

// The existence check comes before the self-check. The log holds only the opening of the product
// key, and the output is the question, the red message, the pause and a CR LF.
TEST_F(InstallCommandTest, RefusedWhenInstalledBeforeTheSelfCheck) {
    fake::CreateKey(Root::LocalMachine, kProductKey);  // even an empty product key counts
    Feed({u"y"});
    EXPECT_EQ(CmdInstall(), -1);
    EXPECT_EQ(Out(), std::string(kQuestion) + kAlreadyInstalled + kPause + "\r\n");
    EXPECT_EQ(AttributeOf(kAlreadyInstalled), 12);
    EXPECT_EQ(fake::OperationLog(),
              std::vector<std::string>{"OpenKey HKLM\\SOFTWARE\\VantrelSandbox"});
}

// Each case fails operations by prefix, or limits the held privileges, and expects the listed
// parts in the report. P is the full key name the report uses.
TEST_F(InstallCommandTest, FailureIsReportedWithWhatIsMissing) {
    const std::string P = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VantrelSandbox";
    struct Case {
        const char* what;
        std::vector<std::string> fail;  // operation prefixes made to fail
        std::set<WString> held;         // privileges; empty: all fourteen
        std::vector<std::string> missing;
    } cases[] = {
        {"no administrative rights",
         {"CreateKey HKLM\\SOFTWARE", "MakeDirectory C:\\Program"},
         {u"SeChangeNotifyPrivilege"},
         {P + " (administrative rights are needed)"}},
        {"RestorePath not written", {"SetValue"}, {}, {P + "\\Config\\RestorePath"}},
        {"restore root not made", {"MakeDirectory C:\\SandBox"}, {}, {"C:\\SandBox"}},
        {"Drive not made",
         {"MakeDirectory C:\\SandBox\\DefaultBox\\Drive"},
         {},
         {"C:\\SandBox\\DefaultBox\\Drive"}},
        {"save failed", {"SaveKey"}, {}, {"C:\\SandBox\\DefaultBox\\RegHive.hiv"}},
        {"no backup privilege",
         {},
         {u"SeChangeNotifyPrivilege", u"SeRestorePrivilege"},
         {"C:\\SandBox\\DefaultBox\\RegHive.hiv"}},
        {"template subkey",
         {"CreateKey HKLM\\SOFTWARE\\VantrelSandbox\\Registry\\MACHINE"},
         {},
         {P + "\\Registry\\MACHINE"}},
        {"SandBox key",
         {"CreateKey HKLM\\SOFTWARE\\VantrelSandbox\\SandBox"},
         {},
         {P + "\\SandBox"}},
        {"box subkey",
         {"CreateKey HKLM\\SOFTWARE\\VantrelSandbox\\SandBox\\DefaultBox\\Limit"},
         {},
         {P + "\\SandBox\\DefaultBox\\Limit"}},
        {"clone copies are not part of the verdict", {"CopyFileNoOverwrite"}, {}, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Prefixes match many operations. "SetValue" fails every value write, and "CreateKey
        // HKLM\SOFTWARE" fails the product key together with all its subkeys; that case still
        // expects one single missing item.
        for (const auto& prefix : c.fail) fake::FailOperations(prefix);
        if (!c.held.empty()) fake::SetHeldPrivileges(c.held);
        Feed({u"Y", u"Y"});
        const int result = CmdInstall();
        const std::string out = Out();
        // The steps ran to the last one whatever failed before.
        EXPECT_FALSE(
            LogFrom("CreateKey HKLM\\SOFTWARE\\VantrelSandbox\\SandBox\\DefaultBox\\Software")
                .empty())
            << c.what;
        // With nothing missing the install succeeds. The clone-copy case shows that failed copies
        // leave the verdict alone.
        if (c.missing.empty()) {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_NE(out.find(kSuccess), std::string::npos) << c.what;
            continue;
        }
        // The expected report is a heading, then each item tab-indented, then a blank line and the
        // pause at the very end of the output.
        std::string report = "\r\nInstallation failed! These parts of the layout are missing:\r\n";
        for (const auto& item : c.missing) report += "\t" + item + "\r\n";
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(out.find("successfully!\r\n\r\n" + std::string(kPause)), std::string::npos)
            << c.what;
        EXPECT_TRUE(out.ends_with(report + "\r\n" + kPause + "\r\n")) << c.what << "\n" << out;
        // The heading and every item in red; only the blank line after them is plain.
        const auto prints = Prints();
        // Starting at the heading print, it checks missing.size() + 1 prints for attribute 12. For
        // example, two missing items means the heading and two item prints. The loop also stops at
        // the end of the prints.
        auto it = std::find_if(prints.begin(), prints.end(), [](const auto& p) {
            return p.first.starts_with("\r\nInstallation failed!");
        });
        for (std::size_t i = 0; i <= c.missing.size() && it != prints.end(); ++i, ++it)
            EXPECT_EQ(it->second, 12) << c.what << ": " << it->first;
    }
}

// Session: 4 installs, with Y to both questions because the self-check fails; 7 prints the
// not-done notice; 5 removes after Y; exit leaves the loop with exit code 0.
TEST_F(InstallCommandTest, MenuSessionThroughInstallAndRemove) {
    // Piped input: the pauses read nothing, so every line reaches the menu or a question.
    Feed({u"4", u"Y", u"Y", u"7", u"5", u"Y", u"exit"});
    FailSelfCheck();
    RunCommandLoop();
    const std::string out = Out();
    EXPECT_NE(out.find(kSuccess), std::string::npos);
    EXPECT_NE(out.find("\r\n[NOTIFY] Sorry!Not done yet!\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nRemove succeed!\r\n\r\n"), std::string::npos);
    EXPECT_EQ(fake::ExitCode(), 0);
    // The Install item is bright white while not installed and dark grey while installed.
    std::vector<int> install_item;
    for (const auto& [text, attribute] : Prints()) {
        if (text.starts_with("    4        Install")) install_item.push_back(attribute);
    }
    // The menu is drawn four times: before install (15), after install (8), after the not-done
    // notice (8) and after remove (15).
    EXPECT_EQ(install_item, (std::vector<int>{15, 8, 8, 15}));
}

}  // namespace
}  // namespace vsb
