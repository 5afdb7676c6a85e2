#include "launcher/launch.h"

#include <array>

#include "console/print.h"
#include "install/layout.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vsb::launcher {

namespace {

constexpr std::size_t kStartupPathBytes = kPathCapacity * sizeof(char16_t);

WStringView Trim(WStringView text) {
    const auto first = text.find_first_not_of(u" \t");
    if (first == WStringView::npos) return {};
    const auto last = text.find_last_not_of(u" \t");
    return text.substr(first, last - first + 1);
}

// Writes StartupInfo as REG_DWORD `number`. False when the SYNC key is not there to take it.
bool Report(WStringView box, std::uint32_t number) {
    const auto path = SyncKeyPath(box);
    if (!path) return false;
    const auto sync = os::OpenKey(os::Root::Users, *path);
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    return sync.valid() && os::SetValue(sync, u"StartupInfo", os::kRegDword, bytes);
}

// StartupPath as text up to its NUL; empty when missing, not a string or empty.
std::optional<WString> ReadStartupPath(WStringView box) {
    const auto path = SyncKeyPath(box);
    if (!path) return std::nullopt;
    const auto sync = os::OpenKey(os::Root::Users, *path);
    if (!sync.valid()) return std::nullopt;
    const auto value = os::QueryValue(sync, u"StartupPath", kStartupPathBytes);
    if (value.status != os::QueryStatus::Ok) return std::nullopt;
    if (value.type != os::kRegSz && value.type != os::kRegExpandSz) return std::nullopt;
    auto text = TextBeforeNul(value.bytes);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

int Fail(WStringView box, WStringView what) {
    if (!box.empty()) Report(box, 0);
    PrintColorW(u"\r\n[Launcher] " + WString(what) + u"\r\n", kBrightRed);
    return 1;
}

}  // namespace

std::optional<WString> BoxOfCommandLine(WStringView command_line) {
    if (command_line.size() < 2 || command_line.front() != u' ') return std::nullopt;
    const WStringView box = command_line.substr(1);
    if (!IsPlainBoxName(box)) return std::nullopt;
    return WString(box);
}

int RunLauncher(WStringView command_line) {
    const auto box = BoxOfCommandLine(command_line);
    if (!box) {
        // The controller waits for an answer: give it one when the box can still be made out.
        const WStringView guess = Trim(command_line);
        return Fail(IsPlainBoxName(guess) ? guess : WStringView(),
                    u"Bad command line: expected one space and the box name.");
    }
    // A plain box name always fits the key paths.
    const WString mount = *MountName(*box);
    if (!os::OpenKey(os::Root::Users, *SyncKeyPath(*box)).valid()) {
        return Fail({}, u"No SYNC key: the box hive HKEY_USERS\\" + mount + u" is not mounted.");
    }
    const auto program = ReadStartupPath(*box);
    if (!program) return Fail(*box, u"No StartupPath in HKEY_USERS\\" + mount + u"\\SYNC.");
    if (!os::StartProcess(*program, u"\"" + *program + u"\"")) {
        return Fail(*box, u"Could not start " + *program + u".");
    }
    if (!Report(*box, 1)) {
        return Fail({}, u"Started " + *program + u" but could not write StartupInfo.");
    }
    return 0;
}

}  // namespace vsb::launcher
