#pragma once
// The Install command and the steps that put the product's layout onto the computer.
#include "platform/text.h"

namespace vsb {

// Asks whether to install; a no returns 0 at once. When the product is installed already it
// says so, pauses and returns -1. Runs the self-check; after a failed one it asks again and a
// no returns -1 at once. Then runs InstallSandbox and checks that the layout stands: prints the
// success message, or in red what is missing, pauses, and returns 0, or -1 when the layout is
// incomplete. An input that ends before an answer counts as no.
int CmdInstall();

// Runs CreateProductKey, CreateConfigKeys, CreateRegistryKeys, CloneSystemDlls and
// CreateBox("DefaultBox") in this order, whatever each achieves. Returns 0.
int InstallSandbox();

// Creates (or opens) HKLM\SOFTWARE\VantrelSandbox. Returns 0; the result is not examined.
int CreateProductKey();
// Creates Config, runs SetRestorePath while Config is open, then creates SandBox. Returns 0.
int CreateConfigKeys();
// Creates the restore root directory (drive of the system directory + "SandBox"; an existing
// one is used) and writes it to Config\RestorePath as REG_EXPAND_SZ with its NUL. Does neither
// when the system directory gives no restore root below a drive root. Returns 0.
int SetRestorePath();
// Creates Registry and its subkeys ROOT, USER, MACHINE, CONFIG in this order. Returns 0.
int CreateRegistryKeys();
// Creates CloneAPI beside the controller and copies the four system libraries into it, each
// after deleting its old copy; a copy that cannot be deleted stays. Nothing is created when the
// controller directory is not a full path. Returns 0.
int CloneSystemDlls();
// Creates the box directory, its Drive directory and its hive file (a save of the Registry
// key, which needs SeBackupPrivilege enabled), then the box key with its nine subkeys. An
// existing non-empty hive file is kept; an empty one, which only a failed save leaves, is
// replaced. With a stored restore root that is not a directory below a drive root, no
// directory and no hive file is made. Returns 0, or -1 when the files were skipped.
int CreateBox(WStringView box);

}  // namespace vsb
