#pragma once
// Stop: removes a box's SYNC key, saves its mounted hive into UpdateRegHive.hiv, unmounts it
// and puts the saved file in the place of RegHive.hiv. Registry content is never lost: the
// box hive file is replaced only by a file that this Stop saved, and only once the hive is
// unmounted.
#include "platform/text.h"

namespace vsb {

// Stop command: the shared frame with StopBox as the action. 0 when the box was stopped (or
// was not mounted at all), -1 otherwise; prints exactly one of "SandBox stop sucessfully!" and
// "Stop SandBox failed!".
int CmdStop();

// Stops one box: DeleteSyncKey, SaveBoxHive, UnloadBoxHive, ReplaceHiveFile, in this order,
// each step only after the one before it succeeded. 0 when all of them did, or when the hive
// was not mounted (nothing to do). -1 when `box` is not a plain directory name or its box key
// does not open (nothing is touched), when SYNC could not be deleted (nothing else is done),
// when the save failed (the hive stays mounted, without its SYNC key, and no file is
// replaced), when the unmount failed (the saved file stays for the next Stop, which saves
// again) or when the replace failed (the saved file stays).
int StopBox(WStringView box);

// Deletes HKEY_USERS\SandBox_<box>\SYNC with everything below it. 0 when it is gone (or was
// never there), -1 when it is still there: then the hive must not be saved.
[[nodiscard]] int DeleteSyncKey(WStringView box);

enum class HiveSave {
    Saved,       // UpdateRegHive.hiv now holds the mounted hive
    NotMounted,  // HKEY_USERS\SandBox_<box> does not exist: nothing was done
    Failed,      // nothing usable was saved; no update hive file is left
};
// Saves the mounted HKEY_USERS\SandBox_<box> into <restore root>\<box>\UpdateRegHive.hiv. A
// stale update hive file from an interrupted Stop is deleted first, so the saved file is
// always this Stop's; a file left by a failed save is deleted again. Needs SeBackupPrivilege.
[[nodiscard]] HiveSave SaveBoxHive(WStringView box);
// Unmounts HKEY_USERS\SandBox_<box>. 0, or -1 while another key of the hive is open or the
// restore privilege is missing.
[[nodiscard]] int UnloadBoxHive(WStringView box);
// Moves UpdateRegHive.hiv over RegHive.hiv in the box directory. 0, or -1 when the restore root
// cannot be read or the move fails.
[[nodiscard]] int ReplaceHiveFile(WStringView box);

}  // namespace vsb
