#include "boxes/begin.h"

#include <vector>

#include "boxes/box_command.h"
#include "boxes/startup_wait.h"
#include "console/print.h"
#include "install/layout.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vsb {

namespace {

constexpr WStringView kStartupPath = u"StartupPath";
constexpr WStringView kStartupInfo = u"StartupInfo";

// The start-up wait over the watched SYNC key, its event and the launcher's process.
class RegistryStartupChannel final : public StartupChannel {
  public:
    RegistryStartupChannel(const os::RegKey& sync, const os::Event& event, WStringView launcher,
                           WStringView command_line)
        : sync_(sync), event_(event), launcher_(launcher), command_line_(command_line) {}

    bool Watch() override { return os::NotifyKeyChange(sync_, event_); }

    Wake Wait(std::uint32_t milliseconds) override {
        const os::WaitResult result = os::WaitForEvent(event_, milliseconds);
        // An event that cannot be cleared would wake every later wait at once.
        if (!os::ClearEvent(event_)) return Wake::Failed;
        switch (result) {
            case os::WaitResult::Signalled:
                return Wake::Signalled;
            case os::WaitResult::TimedOut:
                return Wake::TimedOut;
            case os::WaitResult::Failed:
                break;
        }
        return Wake::Failed;
    }

    std::optional<std::uint32_t> ReadReport() override {
        const auto value = os::QueryValue(sync_, kStartupInfo, kStartupReportBytes);
        if (value.status != os::QueryStatus::Ok) return std::nullopt;
        return ReportNumber(value.bytes);
    }

    bool StartLauncher() override { return os::StartProcess(launcher_, command_line_); }

    std::uint64_t NowMs() override { return os::MonotonicMs(); }

  private:
    const os::RegKey& sync_;
    const os::Event& event_;
    WStringView launcher_;
    WStringView command_line_;
};

}  // namespace

int CmdBegin() {
    return RunBoxCommand(BoxCommand::Begin, BeginBox);
}

int BeginBox(WStringView box) {
    // A name that is not one directory name would take the hive path out of the restore root.
    if (!BoxKeyOpens(box)) return -1;
    LoadBoxHive(box);
    CreateSyncKeys(box);
    ClearStartupValues(box);
    PrintColorW(
        u"\r\n[NOTIFY] Please select the Application PATH. (Program will be run in SandBox.)\r\n",
        kBrightGreen);
    const auto program = os::ChooseProgramFile();
    const int result = program && !program->empty() ? StartLauncher(box, *program) : -1;
    ClearStartupValues(box);
    return result;
}

int LoadBoxHive(WStringView box) {
    const WString root = ReadRestoreRoot();
    if (!IsSafeRestoreRoot(root)) return 0;
    const auto file = BoxHiveFile(root, box);
    const auto update = UpdateHiveFile(root, box);
    const auto mount = MountName(box);
    if (!file || !update || !mount) return 0;
    // A Stop that saved and unmounted but could not put its save in place left the box's
    // newest state in the update file: finish that Stop before mounting the older hive file.
    // While the hive is still mounted, the mounted state is newer and the next Stop saves it.
    if (os::FileSize(*update) > 0 && !os::OpenKeyDefault(os::Root::Users, *mount).valid()) {
        (void)os::MoveFileReplace(*update, *file);
    }
    (void)os::LoadHive(*mount, *file);
    return 0;
}

int CreateSyncKeys(WStringView box) {
    const auto sync = SyncKeyPath(box);
    if (!sync) return 0;
    (void)os::CreateKey(os::Root::Users, *sync);
    if (const auto proc = JoinPath(kMaxKeyPath, *sync, {u"PROC"})) {
        (void)os::CreateKey(os::Root::Users, *proc);
    }
    return 0;
}

int ClearStartupValues(WStringView box) {
    const auto sync_path = SyncKeyPath(box);
    if (!sync_path) return 0;
    const auto sync = os::OpenKey(os::Root::Users, *sync_path);
    if (!sync.valid()) return 0;
    os::DeleteValue(sync, kStartupPath);
    os::DeleteValue(sync, kStartupInfo);
    return 0;
}

int StartLauncher(WStringView box, WStringView program) {
    const auto sync_path = SyncKeyPath(box);
    if (!sync_path) return -1;
    if (const auto sync = os::OpenKey(os::Root::Users, *sync_path); sync.valid()) {
        (void)os::SetValue(sync, kStartupPath, os::kRegExpandSz, StringValueBytes(program));
    }
    const WString controller = ControllerDirectory();
    const auto launcher = LauncherPath(controller);
    if (controller.empty() || !launcher) return -1;
    const WString command_line = u" " + WString(box);

    const auto watched = os::OpenKey(os::Root::Users, *sync_path);
    if (!watched.valid()) return -1;
    const auto event = os::CreateManualEvent();
    if (!event.valid()) return -1;
    os::ClearEvent(event);
    RegistryStartupChannel channel(watched, event, *launcher, command_line);
    return WaitForStartup(channel) == StartupOutcome::Succeeded ? 0 : -1;
}

}  // namespace vsb
