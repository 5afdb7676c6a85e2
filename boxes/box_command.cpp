/*
 * Runs the frame that Begin and Stop share: it picks the command's pair of result messages,
 * enables privileges, lists the boxes, reads one answer and hands it with the action to SelectBox.
 * Every return goes either through the success print or through Fail, so each run ends with
 * exactly one of the two messages.
 */
#include "boxes/box_command.h"

#include "console/input.h"
#include "console/print.h"
#include "selfcheck/privileges.h"

namespace vsb {

namespace {

struct ResultMessages {
    WStringView success;
    WStringView failure;
};

// Any command other than Begin gets Stop's messages.
ResultMessages MessagesOf(BoxCommand command) {
    if (command == BoxCommand::Begin) {
        return {u"\r\n[NOTIFY] SandBox begin sucessfully!\r\n",
                u"\r\n[NOTIFY] Begin SandBox failed!\r\n"};
    }
    return {u"\r\n[NOTIFY] SandBox stop sucessfully!\r\n",
            u"\r\n[NOTIFY] Stop SandBox failed!\r\n"};
}

int Fail(const ResultMessages& messages) {
    PrintColorW(messages.failure, kBrightRed);
    return -1;
}

}  // namespace

int RunBoxCommand(BoxCommand command, const BoxAction& action) {
    const ResultMessages messages = MessagesOf(command);
    (void)AdjustPrivileges();
    if (ListBoxes(command) == -1) return Fail(messages);
    PrintColorW(
        u"\r\n[NOTIFY] Please input the INDEX(eg. 1) or NAME(eg. \"DefaultBox\") of SandBox:\r\n",
        kBrightGreen);
    const WString answer = ReadLine();
    // An empty answer, which is also what ended input leaves, names no box; neither does one
    // longer than 18 units, which is a 16-unit name with its quotes.
    if (answer.empty() || answer.size() > kMaxAnswerLength) {
        PrintColorW(u"\r\n[NOTIFY] Invaild INDEX or NAME of SandBox!\r\n", kBrightRed);
        return Fail(messages);
    }
    if (SelectBox(answer, action) == -1) return Fail(messages);
    PrintColorW(messages.success, kBrightGreen);
    return 0;
}

}  // namespace vsb
