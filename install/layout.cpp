/*
 * Composes the product's registry and file paths from a few constants, and checks names and path
 * forms before install or remove act on them. ControllerDirectory, IsInstalled and ReadRestoreRoot
 * read the running system through the platform layer. The rest work on strings alone, apart from
 * ControllerCloneDirectory, which builds on ControllerDirectory.
 */
#include "install/layout.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/registry.h"

namespace vsb {

namespace {

constexpr WStringView kSoftware = u"SOFTWARE";
constexpr WStringView kProductName = u"VantrelSandbox";
constexpr std::size_t kRestorePathBytes = kPathCapacity * sizeof(char16_t);  // 520

bool IsForbiddenNameChar(char16_t c) {
    return c < 0x20 || WStringView(u"<>:\"/\\|?*").find(c) != WStringView::npos;
}

// Checks one component: u"a.b" passes while u"a.", u".." and u"" fail. The empty case is how
// IsSafeRestoreRoot rejects doubled separators.
bool IsPlainComponent(WStringView name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    if (name.back() == u'.' || name.back() == u' ') return false;
    return std::none_of(name.begin(), name.end(), IsForbiddenNameChar);
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::optional<WString> JoinPath(std::size_t max_length, WStringView first,
                                std::initializer_list<WStringView> rest) {
    WString out(first);
    for (WStringView part : rest) {
        // An empty `first` still gets a separator, so JoinPath(255, u"", {u"a"}) yields "\a".
        if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
        out.append(part);
    }
    // The limit applies only to the finished string: with kMaxPath a 259-unit result is returned
    // and a 260-unit one is refused.
    if (out.size() > max_length) return std::nullopt;
    return out;
}

// The dereference cannot fail, because the two constant names join to 23 units, under the 255
// limit.
WString ProductKeyPath() { return *JoinPath(kMaxKeyPath, kSoftware, {kProductName}); }

std::optional<WString> ProductSubkeyPath(WStringView subpath) {
    return JoinPath(kMaxKeyPath, ProductKeyPath(), {subpath});
}

std::optional<WString> BoxKeyPath(WStringView box) {
    return JoinPath(kMaxKeyPath, ProductKeyPath(), {u"SandBox", box});
}

std::optional<WString> MountName(WStringView box) {
    // No separator is added here, but the same limit holds: "SandBox_" is 8 units, so a 247-unit
    // box name fits and a 248-unit one is refused.
    WString name = WString(u"SandBox_").append(box);
    if (name.size() > kMaxKeyPath) return std::nullopt;
    return name;
}

std::optional<WString> SyncKeyPath(WStringView box) {
    auto mount = MountName(box);
    if (!mount) return std::nullopt;
    return JoinPath(kMaxKeyPath, *mount, {u"SYNC"});
}

WString RestoreRootFromSystemDirectory(WStringView system_directory) {
    // Shorter inputs are not padded: u"C:" gives u"C:SandBox", which IsSafeRestoreRoot rejects.
    return WString(system_directory.substr(0, 3)).append(u"SandBox");
}

std::optional<WString> BoxDirectory(WStringView root, WStringView box) {
    return JoinPath(kMaxPath, root, {box});
}

std::optional<WString> BoxHiveFile(WStringView root, WStringView box) {
    return JoinPath(kMaxPath, root, {box, kBoxHiveName});
}

std::optional<WString> UpdateHiveFile(WStringView root, WStringView box) {
    return JoinPath(kMaxPath, root, {box, kUpdateHiveName});
}

WString DirectoryOfModule(WStringView module_path) {
    const auto slash = module_path.rfind(u'\\');
    if (slash == WStringView::npos) return {};
    // A file directly in a drive root keeps the root's separator.
    if (slash == 2 && module_path[1] == u':') return WString(module_path.substr(0, 3));
    return WString(module_path.substr(0, slash));
}

std::optional<WString> CloneDirectory(WStringView controller_directory) {
    return JoinPath(kMaxPath, controller_directory, {u"CloneAPI"});
}

std::optional<WString> LauncherPath(WStringView controller_directory) {
    return JoinPath(kMaxPath, controller_directory, {u"Launcher.exe"});
}

bool IsPlainBoxName(WStringView box) {
    return box.size() <= kMaxBoxName && IsPlainComponent(box);
}

bool IsSafeRestoreRoot(WStringView root) {
    // The loop checks each component between separators and stops after the last one, which has no
    // separator after it.
    if (root.size() < 4 || root.size() > kMaxPath) return false;
    if (!IsDriveLetter(root[0]) || root[1] != u':' || root[2] != u'\\') return false;
    WStringView rest = root.substr(3);
    while (!rest.empty()) {
        const auto slash = rest.find(u'\\');
        const WStringView part = rest.substr(0, slash);
        if (!IsPlainComponent(part)) return false;
        if (slash == WStringView::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

bool IsFullDirectoryPath(WStringView path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\')
        return true;
    // A separator in the third unit is refused, so three leading separators do not pass as UNC;
    // the server and share names are not checked further.
    return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
}

WString ControllerDirectory() { return DirectoryOfModule(os::ModulePath()); }

std::optional<WString> ControllerCloneDirectory() {
    const WString controller = ControllerDirectory();
    if (!IsFullDirectoryPath(controller)) return std::nullopt;
    return CloneDirectory(controller);
}

int IsInstalled() {
    // Only the product key is opened, so a key left without any of its subkeys still counts as
    // installed.
    return os::OpenKey(os::Root::LocalMachine, ProductKeyPath()).valid() ? 1 : 0;
}

WString ReadRestoreRoot() {
    const auto config = os::OpenKey(os::Root::LocalMachine, *ProductSubkeyPath(u"Config"));
    // Every failure, from a missing Config key to a value without a NUL, yields the empty string,
    // which MissingLayoutItems and DeleteRestoreRoot report as unset.
    if (!config.valid()) return {};
    const auto value = os::QueryValue(config, u"RestorePath", kRestorePathBytes);
    if (value.status != os::QueryStatus::Ok) return {};
    if (value.type != os::kRegSz && value.type != os::kRegExpandSz) return {};
    return TextBeforeNul(value.bytes).value_or(WString());
}

}  // namespace vsb
