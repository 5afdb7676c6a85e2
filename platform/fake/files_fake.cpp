// In-memory file system: case-insensitive paths below drive roots, files in use (mounted hive
// files) that cannot be deleted, moved over or copied over, and a log of deletions.
#include <algorithm>

#include "platform/fake/fake_state.h"
#include "platform/files.h"

namespace vsb::fake {

using namespace detail;

namespace {

// Accepts only two- or three-character forms like "C:" and "C:\", without checking the letter;
// "C:\x" is not a root.
bool IsDriveRoot(WStringView path) {
    return (path.size() == 2 || (path.size() == 3 && path[2] == u'\\')) && path[1] == u':';
}

// Strips trailing backslashes but never below three characters, so "C:\" stays a root while
// "C:\a\" becomes "C:\a".
WString Normal(WStringView path) {
    WString p(path);
    while (p.size() > 3 && p.back() == u'\\') p.pop_back();
    return p;
}

// For a first-level path it returns the drive root with its backslash ("C:\a" gives "C:\").
// Otherwise it returns the text before the last backslash, and empty when there is no backslash.
WString ParentOf(WStringView path) {
    const WString p = Normal(path);
    const auto slash = p.rfind(u'\\');
    if (slash == WString::npos) return {};
    if (slash == 2) return p.substr(0, 3);
    return p.substr(0, slash);
}

// Requires a backslash right after the prefix, so "c:\ab" is not below "c:\a"; a directory key
// that already ends in a backslash supplies it itself.
bool IsBelow(const WString& folded_child, const WString& folded_dir) {
    return folded_child.size() > folded_dir.size() &&
           folded_child.compare(0, folded_dir.size(), folded_dir) == 0 &&
           (folded_dir.back() == u'\\' || folded_child[folded_dir.size()] == u'\\');
}

}  // namespace

namespace detail {

FileEntry* FindFile(WStringView path) {
    auto it = S().files.find(Fold(Normal(path)));
    return it == S().files.end() ? nullptr : &it->second;
}

// A drive-root parent always exists. Any other parent must be an entry marked as a directory, so a
// file cannot hold children.
bool ParentExists(WStringView path) {
    const WString parent = ParentOf(path);
    if (parent.empty()) return false;
    if (IsDriveRoot(parent)) return true;
    const FileEntry* entry = FindFile(parent);
    return entry && entry->directory;
}

}  // namespace detail

// Recurses upward first, so every ancestor exists before this entry. An existing file at the same
// path is overwritten as a directory.
void AddDirectory(WStringView path) {
    const WString p = Normal(path);
    if (p.empty() || IsDriveRoot(p)) return;
    AddDirectory(ParentOf(p));
    S().files[Fold(p)] = FileEntry{p, true, {}};
}

void AddFile(WStringView path, std::string content) {
    const WString p = Normal(path);
    AddDirectory(ParentOf(p));
    // Replaces any existing entry at that path, file or directory, with the new content.
    S().files[Fold(p)] = FileEntry{p, false, std::move(content)};
}

bool DirectoryExists(WStringView path) {
    if (IsDriveRoot(path)) return true;
    const FileEntry* e = FindFile(path);
    return e && e->directory;
}

bool FileExists(WStringView path) {
    const FileEntry* e = FindFile(path);
    return e && !e->directory;
}

std::optional<std::string> FileContent(WStringView path) {
    const FileEntry* e = FindFile(path);
    if (!e || e->directory) return std::nullopt;
    return e->content;
}

std::vector<WString> AllPaths() {
    std::vector<WString> paths;
    // Sorting uses the spelling as created rather than the folded key, so case affects the order
    // here.
    for (const auto& [folded, e] : S().files) paths.push_back(e.directory ? e.path + u"\\" : e.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

const std::vector<WString>& DeletedPaths() { return S().deleted; }
void SetModulePath(WStringView path) { S().module_path = WString(path); }
void SetSystemDirectory(WStringView path) { S().system_dir = WString(path); }
void SetWindowsDirectory(WStringView path) { S().windows_dir = WString(path); }

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake;
using namespace vsb::fake::detail;

// Fails when the path already exists as anything, when its parent is missing, or for a drive root.
// Unlike AddDirectory, it creates no parents.
bool MakeDirectory(WStringView path) {
    if (Fails("MakeDirectory " + Narrow(path))) return false;
    if (Normal(path).empty() || IsDriveRoot(path) || FindFile(path) || !ParentExists(path))
        return false;
    const WString p = Normal(path);
    S().files[Fold(p)] = FileEntry{p, true, {}};
    return true;
}

// A file in use (its folded path is in locked) cannot be deleted; the deletion log keeps the
// spelling the file was created with.
bool RemoveFile(WStringView path) {
    if (Fails("RemoveFile " + Narrow(path))) return false;
    const FileEntry* e = FindFile(path);
    if (!e || e->directory || S().locked.count(Fold(Normal(path)))) return false;
    S().deleted.push_back(e->path);
    S().files.erase(Fold(Normal(path)));
    return true;
}

// The target must not exist at all and its parent must exist. The content is copied, so later
// changes to either file stay apart.
bool CopyFileNoOverwrite(WStringView source, WStringView target) {
    if (Fails("CopyFileNoOverwrite " + Narrow(source) + " -> " + Narrow(target))) return false;
    const FileEntry* src = FindFile(source);
    if (!src || src->directory || FindFile(target) || !ParentExists(target)) return false;
    const WString t = Normal(target);
    S().files[Fold(t)] = FileEntry{t, false, src->content};
    return true;
}

// Overwrites an existing target file, but refuses when the target is a directory or when either
// the source or the target is locked. The moved entry takes the target's spelling.
bool MoveFileReplace(WStringView source, WStringView target) {
    if (Fails("MoveFileReplace " + Narrow(source) + " -> " + Narrow(target))) return false;
    const FileEntry* src = FindFile(source);
    if (!src || src->directory || !ParentExists(target)) return false;
    if (S().locked.count(Fold(Normal(source))) || S().locked.count(Fold(Normal(target))))
        return false;
    if (const FileEntry* dst = FindFile(target); dst && dst->directory) return false;
    FileEntry moved{Normal(target), false, src->content};
    S().files.erase(Fold(Normal(source)));
    S().files[Fold(moved.path)] = std::move(moved);
    return true;
}

bool ShellDeleteDirectory(WStringView path) {
    if (Fails("ShellDeleteDirectory " + Narrow(path))) return false;
    const FileEntry* dir = FindFile(path);
    if (!dir) return false;
    if (!dir->directory) {
        // FO_DELETE takes a file as readily as a directory.
        if (S().locked.count(Fold(Normal(path)))) return false;
        S().deleted.push_back(dir->path);
        S().files.erase(Fold(Normal(path)));
        return true;
    }
    // Folded and normalised, so it matches the map keys compared with IsBelow below.
    const WString root = Fold(Normal(path));
    auto& files = S().files;
    // Files first (those in use stay), then every directory that became empty, deepest first.
    bool all = true;
    // A locked file stays in place; its presence later keeps every enclosing directory alive, so
    // the result becomes false.
    for (auto it = files.begin(); it != files.end();) {
        if (!it->second.directory && IsBelow(it->first, root)) {
            if (S().locked.count(it->first)) {
                all = false;
                ++it;
                continue;
            }
            S().deleted.push_back(it->second.path);
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<WString> dirs;
    for (const auto& [folded, e] : files) {
        if (e.directory && (folded == root || IsBelow(folded, root))) dirs.push_back(folded);
    }
    // Longest folded path first puts children before their parents, so c:\a\b is removed before
    // c:\a is checked for emptiness.
    std::sort(dirs.begin(), dirs.end(), [](const WString& a, const WString& b) {
        return a.size() > b.size();
    });
    for (const auto& d : dirs) {
        // A directory with anything left below it, file or directory, stays and turns the result
        // false.
        const bool empty = std::none_of(files.begin(), files.end(), [&](const auto& f) {
            return IsBelow(f.first, d);
        });
        if (empty) {
            S().deleted.push_back(files[d].path);
            files.erase(d);
        } else {
            all = false;
        }
    }
    // True only when the directory and everything below it were removed.
    return all;
}

// A drive root reports Directory although it has no entry in the map.
PathKind GetPathKind(WStringView path) {
    if (IsDriveRoot(path)) return PathKind::Directory;
    const FileEntry* e = FindFile(path);
    if (!e) return PathKind::Missing;
    return e->directory ? PathKind::Directory : PathKind::File;
}

// Returns zero both for a missing path and for a directory, so a zero size does not prove the file
// exists.
unsigned long long FileSize(WStringView path) {
    const FileEntry* e = FindFile(path);
    return e && !e->directory ? e->content.size() : 0;
}

WString ModulePath() { return S().module_path; }
WString SystemDirectory() { return S().system_dir; }
WString WindowsDirectory() { return S().windows_dir; }

}  // namespace vsb::os
