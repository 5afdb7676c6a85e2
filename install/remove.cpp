#include "install/remove.h"

#include "console/input.h"
#include "console/print.h"
#include "install/layout.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vsb {

namespace {

void Warn(WStringView text) {
    PrintColorW(WString(u"\r\n[NOTIFY] ").append(text) + u"\r\n", kBrightRed);
}

// Deletes `directory` with the shell when it is one; warns when it is a file or stays behind.
int DeleteDirectoryTree(WStringView directory) {
    switch (os::GetPathKind(directory)) {
        case os::PathKind::Missing:
            return 0;  // a partial install never made it
        case os::PathKind::File:
            Warn(WString(directory) + u" is not a directory: it was not deleted.");
            return -1;
        case os::PathKind::Directory:
            break;
    }
    os::ShellDeleteDirectory(directory);
    // The shell's own result is not trusted either way: what counts is what is left.
    if (os::GetPathKind(directory) == os::PathKind::Missing) return 0;
    Warn(WString(u"Could not delete ") + WString(directory) +
         u" completely: files in it are in use (such as the hive file of a box that is ON).");
    return -1;
}

}  // namespace

int CmdRemove() {
    PrintColorW(u"\r\n[NOTIFY] Do you want to REMOVE SandBox from computer?(Y/N)\r\n",
                kBrightWhite);
    if (!IsYes(ReadLine())) return 0;
    if (IsInstalled() != 1) {
        PrintColorW(u"\r\n[NOTIFY] SandBox not installed on this computer yet!\r\n\r\n",
                    kBrightRed);
        Pause();
        return -1;
    }
    PrintColorW(u"\r\n\t\t[NOTIFY] Removing...Please wait for a moment...\r\n", kBrightWhite);
    RemoveSandbox();
    const bool removed = IsInstalled() == 0;
    if (removed) {
        PrintColorW(u"\r\nRemove succeed!\r\n\r\n", kBrightGreen);
    } else {
        PrintColorW(u"\r\nRemove failed! HKEY_LOCAL_MACHINE\\" + ProductKeyPath() +
                        u" could not be deleted.\r\n\r\n",
                    kBrightRed);
    }
    Pause();
    return removed ? 0 : -1;
}

int RemoveSandbox() {
    DeleteRestoreRoot();
    DeleteCloneDir();
    DeleteProductKey();
    return 0;
}

int DeleteRestoreRoot() {
    const WString root = ReadRestoreRoot();
    // The shell would take an empty or relative path against the current directory, and a drive
    // root or a foreign path with everything in it: only a directory below a drive root goes.
    if (root.empty()) {
        Warn(u"The restore path is not set: no restore directory was deleted.");
        return -1;
    }
    if (!IsSafeRestoreRoot(root)) {
        Warn(u"The restore path \"" + root +
             u"\" is not a directory below a drive root: it was not deleted.");
        return -1;
    }
    return DeleteDirectoryTree(root);
}

int DeleteCloneDir() {
    const auto clone_directory = ControllerCloneDirectory();
    if (!clone_directory) {
        Warn(u"The controller's directory is unknown: CloneAPI was not deleted.");
        return -1;
    }
    return DeleteDirectoryTree(*clone_directory);
}

int DeleteProductKey() {
    os::DeleteTree(os::Root::LocalMachine, ProductKeyPath());
    return IsInstalled() == 0 ? 0 : -1;
}

}  // namespace vsb
