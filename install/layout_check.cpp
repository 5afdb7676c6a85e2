/*
 * Probes each item of the layout that install builds and collects one report line per absent item,
 * rather than stopping at the first. MissingLayoutItems sets the order and hands key trees and box
 * files to two helpers. Hive files are tested by loading them under a mount name no box uses,
 * unless the box's own mount is already open.
 */
#include "install/layout_check.h"

#include "install/layout.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vsb {

namespace {

// Never a box's mount name (those begin "SandBox_"), so a begun box is not disturbed.
constexpr WStringView kCheckMountName = u"VantrelSandboxHiveCheck";

WString LocalMachinePath(WStringView path) {
    return WString(u"HKEY_LOCAL_MACHINE\\").append(path);
}

bool KeyOpens(os::Root root, WStringView path) {
    return os::OpenKey(root, path).valid();
}

bool IsDirectory(WStringView path) {
    return os::GetPathKind(path) == os::PathKind::Directory;
}

// Checks `key` and, when it is there, each of `subkeys` below it.
template <class Names>
void CheckKeyTree(WStringView key, const Names& subkeys, std::vector<WString>& missing) {
    if (!KeyOpens(os::Root::LocalMachine, key)) {
        missing.push_back(LocalMachinePath(key));
        return;
    }
    for (WStringView name : subkeys) {
        const auto path = JoinPath(kMaxKeyPath, key, {name});
        // A subkey path too long to build is reported by its bare name after the root.
        if (!path || !KeyOpens(os::Root::LocalMachine, *path))
            missing.push_back(LocalMachinePath(path ? *path : WString(name)));
    }
}

void CheckBoxFiles(WStringView root, WStringView box, std::vector<WString>& missing) {
    const auto box_directory = BoxDirectory(root, box);
    const auto drive =
        box_directory ? JoinPath(kMaxPath, *box_directory, {u"Drive"}) : std::nullopt;
    const auto hive = BoxHiveFile(root, box);
    // When any of the three paths is too long, one concatenated line marked as such stands for all
    // of them.
    if (!box_directory || !drive || !hive) {
        missing.push_back(WString(root) + u"\\" + WString(box) + u" (path too long)");
        return;
    }
    // Without the box directory the rest cannot be there, so the directory alone is listed.
    if (!IsDirectory(*box_directory)) {
        missing.push_back(*box_directory);
        return;
    }
    if (!IsDirectory(*drive)) missing.push_back(*drive);
    if (os::GetPathKind(*hive) != os::PathKind::File) {
        missing.push_back(*hive);
    } else if (!IsLoadableHive(*hive, box)) {
        missing.push_back(*hive + u" (not a hive file that can be loaded)");
    }
}

}  // namespace

bool IsLoadableHive(WStringView file, WStringView box) {
    if (os::GetPathKind(file) != os::PathKind::File || os::FileSize(file) == 0) return false;
    // When the box's own mount opens, true is returned without loading `file` at all.
    if (const auto mount = MountName(box); mount && KeyOpens(os::Root::Users, *mount)) return true;
    // A check cut short earlier (the process was ended between load and unload) left its mount.
    if (os::OpenKeyDefault(os::Root::Users, kCheckMountName).valid())
        (void)os::UnloadHive(kCheckMountName);
    // Only the load decides the result; the outcome of the unload is not examined.
    if (!os::LoadHive(kCheckMountName, file)) return false;
    (void)os::UnloadHive(kCheckMountName);
    return true;
}

std::vector<WString> MissingLayoutItems(WStringView box) {
    std::vector<WString> missing;
    const WString product = ProductKeyPath();
    if (!KeyOpens(os::Root::LocalMachine, product)) {
        // Nothing below it can be there; the usual cause is a run without administrative rights.
        missing.push_back(LocalMachinePath(product) + u" (administrative rights are needed)");
        return missing;
    }
    const WString root = ReadRestoreRoot();
    // Config\RestorePath names a value, not a key, so this path is built only as a report label.
    const WString restore_path = LocalMachinePath(*ProductSubkeyPath(u"Config\\RestorePath"));
    // The three root cases exclude each other: unset, malformed with its value quoted, or not an
    // existing directory.
    if (root.empty()) {
        missing.push_back(restore_path);
    } else if (!IsSafeRestoreRoot(root)) {
        missing.push_back(restore_path + u" (\"" + root +
                          u"\" is not a directory below a drive root)");
    } else if (!IsDirectory(root)) {
        missing.push_back(root);
    }
    const WString boxes = *ProductSubkeyPath(u"SandBox");
    const bool boxes_there = KeyOpens(os::Root::LocalMachine, boxes);
    if (!boxes_there) missing.push_back(LocalMachinePath(boxes));
    CheckKeyTree(*ProductSubkeyPath(u"Registry"), kRegistryTemplateKeys, missing);
    // Box files need a root that is both well formed and present; otherwise the root's own line
    // already covers them.
    if (IsSafeRestoreRoot(root) && IsDirectory(root)) CheckBoxFiles(root, box, missing);
    // This return comes after the box files, so they are still reported when only the SandBox key
    // is absent.
    if (!boxes_there) return missing;
    if (const auto box_key = BoxKeyPath(box)) {
        CheckKeyTree(*box_key, kBoxSubkeys, missing);
    } else {
        missing.push_back(LocalMachinePath(boxes) + u"\\" + WString(box));
    }
    return missing;
}

}  // namespace vsb
