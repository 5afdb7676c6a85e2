#pragma once
// The Remove command and the deletions that take the product's layout off the computer.

namespace vsb {

// Asks whether to remove; a no returns 0 at once. When the product is not installed it says so,
// pauses and returns -1. Otherwise runs RemoveSandbox, then prints the success message when the
// product key is gone, or in red that it is not, pauses, and returns 0, or -1 when the key is
// still there. An input that ends before an answer counts as no.
int CmdRemove();

// Runs DeleteRestoreRoot, DeleteCloneDir and DeleteProductKey in this order, whatever each
// achieves; the product key goes last because the restore root is read from it. Returns 0.
int RemoveSandbox();

// Deletes the stored restore root with everything in it through the shell (no recycle bin, no
// window). Skips it with a red warning when Config\RestorePath is missing or empty or does not
// name a directory below a drive root; a root that is already gone is passed over. Prints a red
// warning naming it when it could not be deleted completely (a hive file of a box that is ON is
// held by the system). Returns 0 when the directory is gone, else -1.
int DeleteRestoreRoot();
// The same for CloneAPI beside the running controller; skipped with a warning when the
// controller directory is not a full path. Returns 0 when the directory is gone, else -1.
int DeleteCloneDir();
// Deletes HKLM\SOFTWARE\VantrelSandbox with all its subkeys and values. Returns 0 when it is
// gone, else -1.
int DeleteProductKey();

}  // namespace vsb
