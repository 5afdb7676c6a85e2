// In-memory registry: two roots, handles that are counted, hives saved as text files into the
// fake file system, one-shot change notifications, and the privilege checks of the real calls.
#include <algorithm>
#include <cstdio>

#include "platform/fake/fake_state.h"
#include "platform/registry.h"

namespace vsb::fake {

using namespace detail;

namespace {

// Empty segments are dropped, so "a\\\\b\\" gives {"a", "b"} and an empty path gives no parts,
// which FindKey treats as the root itself.
std::vector<WString> Split(WStringView path) {
    std::vector<WString> parts;
    std::size_t start = 0;
    // The loop always leaves through the break once no further backslash is found.
    while (start <= path.size()) {
        const auto slash = path.find(u'\\', start);
        const auto end = slash == WStringView::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == WStringView::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Every root other than LocalMachine maps to the users tree.
Key& RootKey(os::Root root) { return root == os::Root::LocalMachine ? S().hklm : S().hku; }

// Gives the "ROOT\\path" text used in Fails descriptions.
std::string Describe(os::Root root, WStringView path) {
    return RootName(root) + "\\" + Narrow(path);
}

// Null for a handle that was never opened or has been closed.
const OpenKey* Handle(const os::RegKey& key) {
    auto it = S().keys.find(key.get());
    return it == S().keys.end() ? nullptr : &it->second;
}

// The path is walked again on every call, so a handle whose key was deleted after opening resolves
// to null.
Key* Resolve(const os::RegKey& key) {
    const auto* open = Handle(key);
    return open ? FindKey(open->root, open->path) : nullptr;
}

// Each UTF-16 unit becomes four lowercase hex digits, so u"AB" gives "00410042".
std::string Hex(WStringView text) {
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// Two lowercase hex digits per byte, so {0x0a, 0xff} gives "0aff".
std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// Only lowercase digits are accepted, to match Hex and HexBytes; uppercase gives nullopt, and
// empty input gives 0.
std::optional<unsigned> FromHex(std::string_view digits) {
    unsigned v = 0;
    for (char c : digits) {
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
        else return std::nullopt;
    }
    return v;
}

// The length must be a multiple of four, one UTF-16 unit per group; "0041004" is rejected.
std::optional<WString> UnHex(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    WString out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        auto v = FromHex(text.substr(i, 4));
        if (!v) return std::nullopt;
        out.push_back(static_cast<char16_t>(*v));
    }
    return out;
}

// Every hive file starts with this line; Parse refuses text without it.
constexpr std::string_view kHiveHeader = "FAKEHIVE\n";

// Writes a K line for the key, V lines for its values, then recurses into children in folded-name
// order, with paths built from the stored spelling. Called on a root with an empty path, the first
// line is "K " with an empty field, which Parse requires.
void Serialize(const Key& key, const WString& relative, std::string& out) {
    out += "K " + Hex(relative) + "\n";
    for (const auto& [name, value] : key.values) {
        out += "V " + Hex(relative) + " " + Hex(name) + " " + std::to_string(value.type) + " " +
               HexBytes(value.bytes) + "\n";
    }
    for (const auto& [folded, child] : key.children) {
        Serialize(*child, relative.empty() ? child->name : relative + u"\\" + child->name, out);
    }
}

// Keys in file order, and values paired with the key path they belong to.
struct ParsedHive {
    std::vector<WString> keys;
    std::vector<std::pair<WString, std::pair<WString, Value>>> values;  // key, (name, value)
};

// Each line is a one-letter tag, a space and space-separated fields. A missing final newline, an
// unknown tag or a wrong field count rejects the whole text.
std::optional<ParsedHive> Parse(const std::string& text) {
    if (text.compare(0, kHiveHeader.size(), kHiveHeader) != 0) return std::nullopt;
    ParsedHive hive;
    std::size_t pos = kHiveHeader.size();
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string::npos) return std::nullopt;
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // Shorter than tag plus space means no fields can follow.
        if (line.size() < 2) return std::nullopt;
        std::vector<std::string_view> fields;
        std::size_t start = 2;
        while (true) {
            // Splitting is on single spaces, so two spaces in a row give an empty field and change
            // the field count.
            auto space = line.find(' ', start);
            fields.push_back(line.substr(start, space == std::string_view::npos ? line.npos
                                                                                 : space - start));
            if (space == std::string_view::npos) break;
            start = space + 1;
        }
        if (line[0] == 'K' && fields.size() == 1) {
            auto path = UnHex(fields[0]);
            if (!path) return std::nullopt;
            hive.keys.push_back(*path);
        } else if (line[0] == 'V' && fields.size() == 4) {
            auto path = UnHex(fields[0]);
            auto name = UnHex(fields[1]);
            // Byte digits come in pairs; an empty byte field is allowed and gives a value with no
            // bytes.
            if (!path || !name || fields[3].size() % 2 != 0) return std::nullopt;
            Value value;
            value.type = static_cast<std::uint32_t>(std::stoul(std::string(fields[2])));
            for (std::size_t i = 0; i < fields[3].size(); i += 2) {
                auto b = FromHex(fields[3].substr(i, 2));
                if (!b) return std::nullopt;
                value.bytes.push_back(static_cast<std::uint8_t>(*b));
            }
            hive.values.push_back({*path, {*name, value}});
        } else {
            return std::nullopt;
        }
    }
    // The first key must be the empty path of the hive root, which Serialize always writes first.
    if (hive.keys.empty() || !hive.keys.front().empty()) return std::nullopt;
    return hive;
}

// Walks from root, creating missing children by folded name and keeping the first spelling seen.
// Each new key notifies watchers of its parent's path, because walked has not yet been extended:
// creating "a\\b" under an empty root notifies "" and then "a".
Key* CreatePath(Key& root, const std::vector<WString>& parts, os::Root notify_root,
                WString& walked) {
    Key* key = &root;
    for (const auto& part : parts) {
        // operator[] inserts an empty pointer for a missing name, which the next lines fill.
        auto& slot = key->children[Fold(part)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = part;
            NotifyChange(notify_root, walked);
        }
        walked = walked.empty() ? part : walked + u"\\" + part;
        key = slot.get();
    }
    return key;
}

// A privilege counts only after EnablePrivilege has moved it into the enabled set; holding it is
// not enough.
bool Enabled(const char16_t* privilege) { return S().enabled.count(Fold(privilege)) != 0; }

// Compares folded paths at whole segments: "foo\\x" is under "Foo", "foobar" is not.
bool IsUnder(WStringView path, WStringView prefix) {
    const WString p = Fold(path), q = Fold(prefix);
    return p == q || (p.size() > q.size() && p.compare(0, q.size(), q) == 0 && p[q.size()] == u'\\');
}

}  // namespace

namespace detail {

// Returns null as soon as a segment is missing; an empty path gives the root key.
Key* FindKey(os::Root root, WStringView path) {
    Key* key = &RootKey(root);
    for (const auto& part : Split(path)) {
        auto it = key->children.find(Fold(part));
        if (it == key->children.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

// Fires only watches set on exactly this key path, compared folded, not on its ancestors. Each
// fired watch is removed, so a caller must register again to hear the next change. The event is
// set only if it still exists, and the on_change callback runs after all watches.
void NotifyChange(os::Root root, WStringView key_path) {
    auto& s = S();
    const WString folded = Fold(key_path);
    auto& list = s.notifications;
    for (auto it = list.begin(); it != list.end();) {
        if (it->root == root && Fold(it->path) == folded) {
            if (s.events.count(it->event)) s.events[it->event] = true;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (s.on_change) s.on_change(root, WString(key_path));
}

}  // namespace detail

// ---- seed and inspect -----------------------------------------------------------------------

void CreateKey(os::Root root, WStringView path) {
    // walked starts empty so the notified paths are relative to the chosen root.
    WString walked;
    CreatePath(RootKey(root), Split(path), root, walked);
}

void SetValue(os::Root root, WStringView path, WStringView name, std::uint32_t type,
              std::vector<std::uint8_t> bytes) {
    // Creating the path first means the FindKey below cannot return null.
    fake::CreateKey(root, path);
    Key* key = FindKey(root, path);
    Value value{type, std::move(bytes)};
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const auto& v) { return Fold(v.first) == Fold(name); });
    // A value already present under any case keeps its stored name spelling and only gets the new
    // type and bytes.
    if (it != key->values.end()) it->second = value;
    else key->values.emplace_back(WString(name), value);
    NotifyChange(root, path);
}

void SetStringValue(os::Root root, WStringView path, WStringView name, WStringView text,
                    std::uint32_t type) {
    SetValue(root, path, name, type, StringValueBytes(text));
}

void SetDwordValue(os::Root root, WStringView path, WStringView name, std::uint32_t value) {
    // Stored little-endian: 0x12345678 becomes 78 56 34 12.
    SetValue(root, path, name, os::kRegDword,
             {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

bool KeyExists(os::Root root, WStringView path) { return FindKey(root, path) != nullptr; }

std::optional<Value> GetValue(os::Root root, WStringView path, WStringView name) {
    const Key* key = FindKey(root, path);
    if (!key) return std::nullopt;
    for (const auto& [n, v] : key->values) {
        if (Fold(n) == Fold(name)) return v;
    }
    return std::nullopt;
}

// Names come out in folded-name order but with their stored spelling.
std::vector<WString> Subkeys(os::Root root, WStringView path) {
    std::vector<WString> names;
    if (const Key* key = FindKey(root, path)) {
        for (const auto& [folded, child] : key->children) names.push_back(child->name);
    }
    return names;
}

std::vector<WString> ValueNames(os::Root root, WStringView path) {
    std::vector<WString> names;
    if (const Key* key = FindKey(root, path)) {
        for (const auto& [n, v] : key->values) names.push_back(n);
    }
    return names;
}

// The key is created if needed; afterwards OpenKey refuses it while OpenKeyDefault still opens it.
void DenyFullAccess(os::Root root, WStringView path) {
    fake::CreateKey(root, path);
    FindKey(root, path)->deny_full_access = true;
}

// Only direct children of the users root that came from LoadHive carry a hive file.
std::map<WString, WString> MountedHives() {
    std::map<WString, WString> mounted;
    for (const auto& [folded, child] : S().hku.children) {
        if (!child->hive_file.empty()) mounted[child->name] = child->hive_file;
    }
    return mounted;
}

void OnRegistryChange(std::function<void(os::Root, const WString&)> callback) {
    S().on_change = std::move(callback);
}

// Builds hive-file text in a scratch tree, so keys can be written in any order and come out root
// first. Value entries take the form "key|name".
std::string HiveText(const std::vector<std::pair<WString, Value>>& values,
                     const std::vector<WString>& keys) {
    Key root;
    for (const auto& k : keys) {
        WString walked;
        CreatePath(root, Split(k), os::Root::LocalMachine, walked);
    }
    std::string out(kHiveHeader);
    Serialize(root, u"", out);
    // Values are given as "key|name" pairs relative to the hive root.
    for (const auto& [key_and_name, value] : values) {
        // Value lines follow all key lines; LoadHive still creates a value's key path even if it
        // was not listed.
        const auto bar = key_and_name.find(u'|');
        out += "V " + Hex(WStringView(key_and_name).substr(0, bar)) + " " +
               Hex(WStringView(key_and_name).substr(bar + 1)) + " " + std::to_string(value.type) +
               " " + HexBytes(value.bytes) + "\n";
    }
    return out;
}

// The file is read and parsed on every call; a missing or unparsable file gives nullopt.
std::optional<std::vector<WString>> HiveFileKeys(WStringView file) {
    auto content = FileContent(file);
    if (!content) return std::nullopt;
    auto hive = Parse(*content);
    if (!hive) return std::nullopt;
    return hive->keys;
}

std::optional<Value> HiveFileValue(WStringView file, WStringView key, WStringView name) {
    auto content = FileContent(file);
    if (!content) return std::nullopt;
    auto hive = Parse(*content);
    if (!hive) return std::nullopt;
    // The first entry matching key and name, both folded, wins.
    for (const auto& [k, nv] : hive->values) {
        if (Fold(k) == Fold(key) && Fold(nv.first) == Fold(name)) return nv.second;
    }
    return std::nullopt;
}

}  // namespace vsb::fake

// ---- the seam ------------------------------------------------------------------------------

namespace vsb::os {

using namespace vsb::fake;
using namespace vsb::fake::detail;

// Only the handle record goes; the key itself stays in the tree.
void KeyTraits::Close(RawHandle h) noexcept { S().keys.erase(h); }
void EventTraits::Close(RawHandle h) noexcept { S().events.erase(h); }

namespace {

// With full_access, keys marked by DenyFullAccess are refused. The handle remembers root and path
// as given, and later calls resolve them again.
RegKey Open(Root root, WStringView path, bool full_access, const char* op) {
    if (Fails(std::string(op) + " " + Describe(root, path))) return {};
    const Key* key = FindKey(root, path);
    if (!key || (full_access && key->deny_full_access)) return {};
    const auto h = NewHandle();
    S().keys[h] = {root, WString(path)};
    return RegKey(h);
}

}  // namespace

RegKey OpenKey(Root root, WStringView path) { return Open(root, path, true, "OpenKey"); }

RegKey OpenKeyDefault(Root root, WStringView path) {
    return Open(root, path, false, "OpenKeyDefault");
}

// An empty path is refused, so the root itself cannot be created or opened through here.
RegKey CreateKey(Root root, WStringView path) {
    if (Fails("CreateKey " + Describe(root, path))) return {};
    const auto parts = Split(path);
    if (parts.empty()) return {};
    // Nothing can be created directly below HKEY_USERS: only inside a mounted hive.
    if (root == Root::Users && !FindKey(root, parts.front())) return {};
    WString walked;
    CreatePath(RootKey(root), parts, root, walked);
    const auto h = NewHandle();
    S().keys[h] = {root, WString(path)};
    return RegKey(h);
}

// The status is left at its default when the call is forced to fail or the handle does not
// resolve.
ValueData QueryValue(const RegKey& key, WStringView name, std::size_t capacity_bytes) {
    const auto* open = Handle(key);
    ValueData result;
    if (Fails("QueryValue " + (open ? Describe(open->root, open->path) : "?") + "|" + Narrow(name)))
        return result;
    const Key* k = Resolve(key);
    if (!k) return result;
    for (const auto& [n, v] : k->values) {
        if (Fold(n) != Fold(name)) continue;
        // A value larger than the buffer returns no bytes, only TooLarge: 8 bytes with capacity 4
        // gives TooLarge.
        if (v.bytes.size() > capacity_bytes) {
            result.status = QueryStatus::TooLarge;
            return result;
        }
        result.status = QueryStatus::Ok;
        result.type = v.type;
        result.bytes = v.bytes;
        return result;
    }
    result.status = QueryStatus::Missing;
    return result;
}

bool SetValue(const RegKey& key, WStringView name, std::uint32_t type,
              std::span<const std::uint8_t> bytes) {
    const auto* open = Handle(key);
    if (Fails("SetValue " + (open ? Describe(open->root, open->path) : "?") + "|" + Narrow(name)))
        return false;
    // The seeding SetValue below would create a missing key again, so a deleted key must be turned
    // away here first.
    if (!Resolve(key)) return false;
    // This path also fires the watches on the key.
    fake::SetValue(open->root, open->path, name, type, {bytes.begin(), bytes.end()});
    return true;
}

// The name is matched folded; a missing value returns false and notifies nobody.
bool DeleteValue(const RegKey& key, WStringView name) {
    const auto* open = Handle(key);
    if (Fails("DeleteValue " + (open ? Describe(open->root, open->path) : "?") + "|" +
              Narrow(name)))
        return false;
    Key* k = Resolve(key);
    if (!k) return false;
    auto it = std::find_if(k->values.begin(), k->values.end(),
                           [&](const auto& v) { return Fold(v.first) == Fold(name); });
    if (it == k->values.end()) return false;
    k->values.erase(it);
    NotifyChange(open->root, open->path);
    return true;
}

// index counts children in folded-name order. The name plus a terminator must fit, so a 5-unit
// name needs capacity 6.
std::optional<WString> EnumSubkey(const RegKey& key, std::uint32_t index, std::size_t capacity) {
    const auto* open = Handle(key);
    if (Fails("EnumSubkey " + (open ? Describe(open->root, open->path) : "?") + "#" +
              std::to_string(index)))
        return std::nullopt;
    const Key* k = Resolve(key);
    if (!k || index >= k->children.size()) return std::nullopt;
    auto it = k->children.begin();
    // Indexing walks the map each time, so a full enumeration costs quadratic steps.
    std::advance(it, index);
    if (it->second->name.size() + 1 > capacity) return std::nullopt;
    return it->second->name;
}

// The root (empty path) and a mounted hive's top key cannot be deleted. Erasing the child frees
// its whole subtree, and only the parent's watches fire.
bool DeleteTree(Root root, WStringView path) {
    if (Fails("DeleteTree " + Describe(root, path))) return false;
    auto parts = Split(path);
    if (parts.empty()) return false;
    const WString last = parts.back();
    parts.pop_back();
    WString parent_path;
    for (const auto& p : parts) parent_path = parent_path.empty() ? p : parent_path + u"\\" + p;
    Key* parent = FindKey(root, parent_path);
    if (!parent) return false;
    auto it = parent->children.find(Fold(last));
    if (it == parent->children.end() || !it->second->hive_file.empty()) return false;
    parent->children.erase(it);
    NotifyChange(root, parent_path);
    return true;
}

// Needs SeBackupPrivilege enabled, a file name not yet in use and an existing parent directory.
// The saved paths are relative to the key, so the result loads as a hive of its own.
bool SaveKey(const RegKey& key, WStringView file) {
    const auto* open = Handle(key);
    if (Fails("SaveKey " + (open ? Describe(open->root, open->path) : "?") + " -> " +
              Narrow(file)))
        return false;
    const Key* k = Resolve(key);
    if (!k || !Enabled(u"SeBackupPrivilege")) return false;
    if (FindFile(file) || !ParentExists(file)) return false;
    std::string text(kHiveHeader);
    Serialize(*k, u"", text);
    AddFile(file, std::move(text));
    return true;
}

// Needs SeRestorePrivilege enabled, a one-segment mount name not yet in use, and a regular,
// parsable file that no loaded hive holds. All keys are built before the values, and the file
// stays locked by folded path until UnloadHive.
bool LoadHive(WStringView mount_name, WStringView file) {
    if (Fails("LoadHive " + Narrow(mount_name) + " <- " + Narrow(file))) return false;
    if (!Enabled(u"SeRestorePrivilege") || FindKey(Root::Users, mount_name)) return false;
    if (Split(mount_name).size() != 1 || S().locked.count(Fold(file))) return false;
    const FileEntry* entry = FindFile(file);
    if (!entry || entry->directory) return false;
    auto hive = Parse(entry->content);
    if (!hive) return false;
    auto& slot = S().hku.children[Fold(mount_name)];
    slot = std::make_unique<Key>();
    slot->name = WString(mount_name);
    slot->hive_file = WString(file);
    for (const auto& k : hive->keys) {
        WString walked;
        CreatePath(*slot, Split(k), Root::Users, walked);
    }
    for (const auto& [k, nv] : hive->values) {
        WString walked;
        Key* target = CreatePath(*slot, Split(k), Root::Users, walked);
        // Values are appended as read, so a duplicate name in the file yields two entries.
        target->values.push_back(nv);
    }
    S().locked.insert(Fold(file));
    return true;
}

// Refused while any open users handle points at the mount or below it, so callers must close their
// keys first.
bool UnloadHive(WStringView mount_name) {
    if (Fails("UnloadHive " + Narrow(mount_name))) return false;
    if (!Enabled(u"SeRestorePrivilege")) return false;
    auto& children = S().hku.children;
    auto it = children.find(Fold(mount_name));
    if (it == children.end() || it->second->hive_file.empty()) return false;
    for (const auto& [h, open] : S().keys) {
        if (open.root == Root::Users && IsUnder(open.path, mount_name)) return false;
    }
    // Releasing the lock lets the same file be loaded again.
    S().locked.erase(Fold(it->second->hive_file));
    children.erase(it);
    return true;
}

// Starts unsignalled and stays signalled once set, until ClearEvent.
Event CreateManualEvent() {
    if (Fails("CreateEvent")) return {};
    const auto h = NewHandle();
    S().events[h] = false;
    return Event(h);
}

bool ClearEvent(const Event& event) {
    auto it = S().events.find(event.get());
    if (it == S().events.end()) return false;
    it->second = false;
    return true;
}

// Registers a single watch on exactly this key path; NotifyChange removes it when it fires.
bool NotifyKeyChange(const RegKey& key, const Event& event) {
    const auto* open = Handle(key);
    if (Fails("NotifyKeyChange " + (open ? Describe(open->root, open->path) : "?"))) return false;
    if (!Resolve(key) || !S().events.count(event.get())) return false;
    S().notifications.push_back({open->root, open->path, event.get()});
    return true;
}

// Time is simulated: scheduled actions run in time order until the event is set, or until the next
// one lies past the deadline, which then becomes the clock. From now 100, a wait of 50 with
// actions at 120 and 200 runs only the first, then times out at 150 if still unsignalled.
WaitResult WaitForEvent(const Event& event, std::uint32_t milliseconds) {
    if (!S().events.count(event.get())) return WaitResult::Failed;
    auto& s = S();
    const std::uint64_t deadline = s.now_ms + milliseconds;
    while (!s.events[event.get()]) {
        auto next = s.scheduled.begin();
        if (next == s.scheduled.end() || next->first > deadline) {
            s.now_ms = deadline;
            return WaitResult::TimedOut;
        }
        // max keeps the clock from going back for an action scheduled before now.
        s.now_ms = std::max(s.now_ms, next->first);
        // The action is taken out and erased before it runs, so it may schedule further actions
        // safely.
        auto action = std::move(next->second);
        s.scheduled.erase(next);
        action();
        // An action may close the event, which ends the wait as Failed.
        if (!s.events.count(event.get())) return WaitResult::Failed;
    }
    return WaitResult::Signalled;
}

std::uint64_t MonotonicMs() { return S().now_ms; }

}  // namespace vsb::os
