#pragma once
// Begin: mounts a box's hive under HKEY_USERS, creates its SYNC and PROC keys, asks for a
// program, hands its path to Launcher.exe and waits for the launcher's report.
#include "platform/text.h"

namespace vsb {

// Begin command: the shared frame with BeginBox as the action. 0 when a box was begun and its
// launcher reported success, -1 otherwise; prints exactly one of "SandBox begin sucessfully!"
// and "Begin SandBox failed!".
int CmdBegin();

// Begins one box. -1 at once, touching nothing, when `box` is not a plain directory name or
// its box key does not open with full access. Otherwise mounts, creates the SYNC keys, clears
// the start-up values, shows the open-file dialog and, after a choice, runs StartLauncher;
// the start-up values are cleared again whatever happened. The hive stays mounted and the box
// ON in every outcome. 0 when the launcher reported success, else -1.
int BeginBox(WStringView box);

// Mounts <restore root>\<box>\RegHive.hiv as HKEY_USERS\SandBox_<box>. Skipped when the
// restore root is not a safe directory path; a failed mount (already mounted, no file, no
// restore privilege) changes nothing. When the hive is not mounted and a non-empty
// UpdateRegHive.hiv is there (a Stop whose replace failed), that file is first moved over
// RegHive.hiv, so the box's newest state is the one mounted. Always 0.
int LoadBoxHive(WStringView box);
// Creates (or opens) HKEY_USERS\SandBox_<box>\SYNC and SYNC\PROC; fails silently when the hive
// is not mounted. Always 0.
int CreateSyncKeys(WStringView box);
// Deletes StartupPath and StartupInfo from the SYNC key; missing ones are no error. Always 0.
int ClearStartupValues(WStringView box);
// Writes `program` as StartupPath (REG_EXPAND_SZ), starts <controller directory>\Launcher.exe
// with the command line " <box>" and runs the start-up wait on the SYNC key. 0 when the
// launcher reported 1; -1 when the SYNC key does not open, the launcher cannot be started,
// it reported another number or nothing came within the wait.
int StartLauncher(WStringView box, WStringView program);

}  // namespace vsb
