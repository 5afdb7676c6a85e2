#include "boxes/stop.h"

#include "boxes/box_command.h"
#include "install/layout.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vsb {

namespace {

std::optional<WString> UpdateFileOf(WStringView box) {
    const WString root = ReadRestoreRoot();
    if (!IsSafeRestoreRoot(root)) return std::nullopt;
    return UpdateHiveFile(root, box);
}

}  // namespace

int CmdStop() {
    return RunBoxCommand(BoxCommand::Stop, StopBox);
}

int StopBox(WStringView box) {
    // A name that is not one directory name would take the hive paths out of the restore root.
    if (!BoxKeyOpens(box)) return -1;
    // SYNC goes first so that the saved hive never holds it.
    if (DeleteSyncKey(box) == -1) return -1;
    switch (SaveBoxHive(box)) {
        case HiveSave::NotMounted:
            return 0;
        case HiveSave::Failed:
            return -1;
        case HiveSave::Saved:
            break;
    }
    if (UnloadBoxHive(box) == -1) return -1;
    return ReplaceHiveFile(box);
}

int DeleteSyncKey(WStringView box) {
    const auto sync = SyncKeyPath(box);
    if (!sync || os::DeleteTree(os::Root::Users, *sync)) return 0;
    // Nothing to delete is no failure; a SYNC key that is still there is.
    return os::OpenKeyDefault(os::Root::Users, *sync).valid() ? -1 : 0;
}

HiveSave SaveBoxHive(WStringView box) {
    const auto mount = MountName(box);
    if (!mount) return HiveSave::NotMounted;
    const auto hive = os::OpenKey(os::Root::Users, *mount);
    if (!hive.valid()) {
        // Mounted but not open for saving is a failure, not a box with nothing to do.
        return os::OpenKeyDefault(os::Root::Users, *mount).valid() ? HiveSave::Failed
                                                                   : HiveSave::NotMounted;
    }
    const auto update = UpdateFileOf(box);
    if (!update) return HiveSave::Failed;
    // The save never overwrites: a file an interrupted Stop left behind would block it, and it
    // must never be taken for this Stop's.
    if (os::GetPathKind(*update) != os::PathKind::Missing && !os::RemoveFile(*update)) {
        return HiveSave::Failed;
    }
    if (os::SaveKey(hive, *update)) return HiveSave::Saved;
    // A failed save can leave an empty file behind (Wine does).
    os::RemoveFile(*update);
    return HiveSave::Failed;
}

int UnloadBoxHive(WStringView box) {
    const auto mount = MountName(box);
    return mount && os::UnloadHive(*mount) ? 0 : -1;
}

int ReplaceHiveFile(WStringView box) {
    const WString root = ReadRestoreRoot();
    if (!IsSafeRestoreRoot(root)) return -1;
    const auto hive = BoxHiveFile(root, box);
    const auto update = UpdateHiveFile(root, box);
    return hive && update && os::MoveFileReplace(*update, *hive) ? 0 : -1;
}

}  // namespace vsb
