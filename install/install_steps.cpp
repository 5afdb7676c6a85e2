// The install steps. Each runs its platform calls in a fixed order and passes over their
// failures: whether the layout stands is checked once, after all of them (layout_check.h).
#include <cstdint>
#include <vector>

#include "install/install.h"
#include "install/layout.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vsb {

namespace {

void CreateAndClose(WStringView path) {
    (void)os::CreateKey(os::Root::LocalMachine, path);
}

}  // namespace

int CreateProductKey() {
    CreateAndClose(ProductKeyPath());
    return 0;
}

int CreateConfigKeys() {
    {
        // Held across SetRestorePath, which opens Config again by path for its value.
        const auto config = os::CreateKey(os::Root::LocalMachine, *ProductSubkeyPath(u"Config"));
        SetRestorePath();
    }
    CreateAndClose(*ProductSubkeyPath(u"SandBox"));
    return 0;
}

int SetRestorePath() {
    const WString root = RestoreRootFromSystemDirectory(os::SystemDirectory());
    // Without a system directory the root would be the relative "SandBox": nothing is made.
    if (!IsSafeRestoreRoot(root)) return 0;
    os::MakeDirectory(root);  // an existing restore root is simply used
    const auto config = os::OpenKey(os::Root::LocalMachine, *ProductSubkeyPath(u"Config"));
    const auto bytes = StringValueBytes(root);
    (void)os::SetValue(config, u"RestorePath", os::kRegExpandSz, bytes);
    return 0;
}

int CreateRegistryKeys() {
    const WString registry = *ProductSubkeyPath(u"Registry");
    CreateAndClose(registry);
    for (WStringView name : kRegistryTemplateKeys)
        CreateAndClose(*JoinPath(kMaxKeyPath, registry, {name}));
    return 0;
}

int CloneSystemDlls() {
    const auto clone_directory = ControllerCloneDirectory();
    if (!clone_directory) return 0;
    os::MakeDirectory(*clone_directory);
    const WString system_directory = os::SystemDirectory();
    for (const auto& library : kClonedLibraries) {
        const auto source = JoinPath(kMaxPath, system_directory, {library.system_name});
        const auto target = JoinPath(kMaxPath, *clone_directory, {library.clone_name});
        if (!source || !target) continue;
        // Fail-if-exists never overwrites: only a copy whose old file went away is renewed.
        os::RemoveFile(*target);
        os::CopyFileNoOverwrite(*source, *target);
    }
    return 0;
}

int CreateBox(WStringView box) {
    int result = 0;
    const WString root = ReadRestoreRoot();
    const auto box_directory = BoxDirectory(root, box);
    const auto drive_directory =
        box_directory ? JoinPath(kMaxPath, *box_directory, {u"Drive"}) : std::nullopt;
    const auto hive_file = BoxHiveFile(root, box);
    // An empty or foreign restore root would put the box at the root of the current drive or
    // elsewhere outside the layout; the box key below is still made.
    if (IsSafeRestoreRoot(root) && IsPlainBoxName(box) && drive_directory && hive_file) {
        os::MakeDirectory(*box_directory);
        os::MakeDirectory(*drive_directory);
        // A real hive file is never empty: an empty one is what a failed save leaves behind.
        if (os::GetPathKind(*hive_file) == os::PathKind::File && os::FileSize(*hive_file) == 0)
            os::RemoveFile(*hive_file);
        const bool existed = os::GetPathKind(*hive_file) != os::PathKind::Missing;
        const auto registry = os::OpenKey(os::Root::LocalMachine, *ProductSubkeyPath(u"Registry"));
        // An existing file makes the save fail and stays as it is: a leftover box keeps its hive.
        if (registry.valid() && !os::SaveKey(registry, *hive_file) && !existed &&
            os::GetPathKind(*hive_file) == os::PathKind::File) {
            os::RemoveFile(*hive_file);
        }
    } else {
        result = -1;
    }
    const auto box_key = BoxKeyPath(box);
    if (!box_key) return -1;
    CreateAndClose(*box_key);
    for (WStringView name : kBoxSubkeys) {
        if (const auto subkey = JoinPath(kMaxKeyPath, *box_key, {name})) CreateAndClose(*subkey);
    }
    return result;
}

}  // namespace vsb
