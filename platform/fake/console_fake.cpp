// In-memory console: records each print with the attribute in force, feeds input lines, and
// answers the quit box and the open-file dialog from queues.
#include "platform/console.h"
#include "platform/fake/fake_state.h"

namespace vsb::fake {

using namespace detail;

const std::vector<Printed>& Output() { return S().output; }

// Joins the text alone, dropping attributes and the narrow flag; narrow prints appear here already
// widened byte by byte.
WString OutputText() {
    WString all;
    for (const auto& p : S().output) all += p.text;
    return all;
}

void ClearOutput() { S().output.clear(); }

void FeedInput(std::vector<WString> lines) {
    for (auto& line : lines) S().input.push_back(std::move(line));
}

// Splits at each LF and drops a CR only right before an LF, so a final unterminated "b\r" keeps
// its CR. For "a\r\nb\n" the loop pushes "a" and "b", then stops when start reaches the size, so
// no empty trailing line is added; "\n\n" gives two empty lines.
void FeedRawInput(WString stream) {
    std::size_t start = 0;
    while (start < stream.size()) {
        auto lf = stream.find(u'\n', start);
        WString line = stream.substr(start, lf == WString::npos ? WString::npos : lf - start);
        if (lf != WString::npos && !line.empty() && line.back() == u'\r') line.pop_back();
        S().input.push_back(std::move(line));
        if (lf == WString::npos) break;
        start = lf + 1;
    }
}

void SetInputIsConsole(bool console) { S().input_is_console = console; }
int KeyWaits() { return S().key_waits; }
void SetOutputIsConsole(bool console) { S().output_is_console = console; }
std::uint16_t CurrentAttribute() { return S().attribute; }
void SetCurrentAttribute(std::uint16_t attribute) { S().attribute = attribute; }
WString ConsoleTitle() { return S().title; }
void SetConsoleTitleText(WStringView title) { S().title = WString(title); }
bool CloseCommandPresent() { return S().close_present; }
void QueueConfirmAnswers(std::vector<bool> answers) {
    for (bool a : answers) S().confirm_answers.push_back(a);
}
std::vector<std::pair<WString, WString>> ConfirmBoxes() { return S().confirm_boxes; }
void QueueDialogAnswers(std::vector<std::optional<WString>> answers) {
    for (auto& a : answers) S().dialog_answers.push_back(std::move(a));
}
int DialogCount() { return S().dialogs; }
WString RuntimeLocale() { return S().locale; }
void (*InterruptHandler())(int) { return S().interrupt_handler; }
std::optional<int> ExitCode() { return S().exit_code; }

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake::detail;

// Models a redirected standard output: with output_is_console false, no attribute can be read and
// SetTextAttribute is ignored, yet prints still record the stored attribute.
std::optional<std::uint16_t> GetTextAttribute() {
    if (!S().output_is_console) return std::nullopt;
    return S().attribute;
}

void SetTextAttribute(std::uint16_t attribute) {
    if (S().output_is_console) S().attribute = attribute;
}

// Each print records the attribute in force at that moment, so a colour change between two prints
// shows up in Output().
void WriteWide(WStringView text) { S().output.push_back({WString(text), S().attribute, false}); }

void WriteNarrow(std::string_view text) {
    WString wide;
    // Each byte is widened on its own through unsigned char, so a byte above 0x7F becomes one unit
    // from U+0080 to U+00FF and multi-byte sequences are not decoded.
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    S().output.push_back({std::move(wide), S().attribute, true});
}

// Lines are taken from the front; once the queue is empty, every read reports end of input.
std::optional<WString> ReadInputLine() {
    auto& input = S().input;
    if (input.empty()) return std::nullopt;
    WString line = std::move(input.front());
    input.pop_front();
    return line;
}

bool InputIsConsole() { return S().input_is_console; }
void WaitForKey() { ++S().key_waits; }
WString ReadConsoleTitle() { return S().title; }
void WriteConsoleTitle(WStringView title) { S().title = WString(title); }

// Acts only when the title equals the stored console title exactly, case included; Reset sets that
// title to the module path.
void RemoveCloseCommand(WStringView window_title) {
    if (window_title == S().title) S().close_present = false;
}

void InsertCloseCommand(WStringView window_title) {
    if (window_title == S().title) S().close_present = true;
}

// The box is recorded even when no answer is queued, and an empty queue answers Cancel.
bool ConfirmOkCancel(WStringView text, WStringView caption) {
    auto& s = S();
    s.confirm_boxes.emplace_back(WString(text), WString(caption));
    if (s.confirm_answers.empty()) return false;
    const bool ok = s.confirm_answers.front();
    s.confirm_answers.pop_front();
    return ok;
}

// The count goes up before an answer is taken, so a cancel from an empty queue is counted too; a
// queued nullopt also reads as cancel.
std::optional<WString> ChooseProgramFile() {
    auto& s = S();
    ++s.dialogs;
    if (s.dialog_answers.empty()) return std::nullopt;
    auto answer = std::move(s.dialog_answers.front());
    s.dialog_answers.pop_front();
    return answer;
}

void SelectRuntimeLocale() { S().locale = u"chs"; }
void RegisterInterruptHandler(void (*handler)(int)) { S().interrupt_handler = handler; }
// Only records the code, so the caller keeps running after this call under the fake.
void EndProcess(int code) { S().exit_code = code; }

}  // namespace vsb::os
