#pragma once
// In-memory platform for native tests: a registry with HKEY_LOCAL_MACHINE and HKEY_USERS,
// hive files, a file system, a console, a token, processes. Tests seed it, run the core, and
// inspect what happened. Every seam operation that touches the system is numbered, logged
// and can be made to fail, by name or by its number (fault injection).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vsb::fake {

// Clears every fake to its start state: empty registry (but the keys listed below), a file
// system with drive C:, all fourteen privileges held and none enabled, no input, no output.
void Reset();

// ---- Operations: log, counting and injected failures ---------------------------------------
// Each seam operation that touches the registry, files, token or processes appends one entry
// such as "CreateKey HKLM\SOFTWARE\VantrelSandbox" or "MoveFileReplace C:\a -> C:\b".
[[nodiscard]] const std::vector<std::string>& OperationLog();
void ClearOperationLog();
// Makes every operation whose log entry starts with `prefix` fail (e.g. "SaveKey", or
// "LoadHive SandBox_DefaultBox").
void FailOperations(const std::string& prefix);
// Makes the operation numbered `n` (1-based, counted from the last Reset) fail; 0 disables.
void FailNthOperation(std::uint64_t n);
[[nodiscard]] std::uint64_t OperationCount();
// Nothing fails any more (by name or by number).
void ClearFailures();
// Handles (keys, events, files) open right now.
[[nodiscard]] int OpenHandleCount();

// ---- Registry ------------------------------------------------------------------------------
struct Value {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};
void CreateKey(os::Root root, WStringView path);
void SetValue(os::Root root, WStringView path, WStringView name, std::uint32_t type,
              std::vector<std::uint8_t> bytes);
void SetStringValue(os::Root root, WStringView path, WStringView name, WStringView text,
                    std::uint32_t type = os::kRegSz);
void SetDwordValue(os::Root root, WStringView path, WStringView name, std::uint32_t value);
[[nodiscard]] bool KeyExists(os::Root root, WStringView path);
[[nodiscard]] std::optional<Value> GetValue(os::Root root, WStringView path, WStringView name);
// Subkey names in enumeration order (case-insensitive alphabetical, as the registry gives).
[[nodiscard]] std::vector<WString> Subkeys(os::Root root, WStringView path);
[[nodiscard]] std::vector<WString> ValueNames(os::Root root, WStringView path);
// Opening `path` with full access fails from now on (the key still exists).
void DenyFullAccess(os::Root root, WStringView path);
// Mounted hives under HKEY_USERS and the file each came from.
[[nodiscard]] std::map<WString, WString> MountedHives();
// Called after every registry change (value written or deleted, key created or deleted),
// with the key that changed; used by simulated programs that watch the registry.
void OnRegistryChange(std::function<void(os::Root, const WString& key_path)> callback);

// Hive files are stored as text in the fake file system; these read and write that text.
// A hive file lists "K <relative path>" and "V <relative path>|<name>|<type>|<hex bytes>" lines.
[[nodiscard]] std::string HiveText(const std::vector<std::pair<WString, Value>>& values,
                                   const std::vector<WString>& keys);
// Keys (relative paths, "" for the root) of a hive file; empty optional when it is no hive.
[[nodiscard]] std::optional<std::vector<WString>> HiveFileKeys(WStringView file);
[[nodiscard]] std::optional<Value> HiveFileValue(WStringView file, WStringView key,
                                                 WStringView name);

// ---- Files ---------------------------------------------------------------------------------
void AddDirectory(WStringView path);  // with its parents
void AddFile(WStringView path, std::string content);
[[nodiscard]] bool DirectoryExists(WStringView path);
[[nodiscard]] bool FileExists(WStringView path);
[[nodiscard]] std::optional<std::string> FileContent(WStringView path);
// Every path in the file system, directories with a trailing "\", sorted.
[[nodiscard]] std::vector<WString> AllPaths();
// Paths deleted so far (files and directories), in order.
[[nodiscard]] const std::vector<WString>& DeletedPaths();
void SetModulePath(WStringView path);          // default C:\Program Files\Vantrel\Controller.exe
void SetSystemDirectory(WStringView path);     // default C:\Windows\system32
void SetWindowsDirectory(WStringView path);    // default C:\Windows

// ---- Console -------------------------------------------------------------------------------
struct Printed {
    WString text;                  // narrow prints are widened byte by byte
    std::uint16_t attribute = 0;   // the attribute in force while it was written
    bool narrow = false;
};
[[nodiscard]] const std::vector<Printed>& Output();
[[nodiscard]] WString OutputText();  // every print concatenated
void ClearOutput();
// Lines for standard input; after the last one the input ends.
void FeedInput(std::vector<WString> lines);
// Raw UTF-16 stream for standard input, split at line feeds (CR before LF dropped).
void FeedRawInput(WString stream);
void SetInputIsConsole(bool console);  // default false
[[nodiscard]] int KeyWaits();
void SetOutputIsConsole(bool console);  // default true; false: no attribute can be read
[[nodiscard]] std::uint16_t CurrentAttribute();
void SetCurrentAttribute(std::uint16_t attribute);
[[nodiscard]] WString ConsoleTitle();
void SetConsoleTitleText(WStringView title);
// Whether the window titled like the console has its close command (starts true).
[[nodiscard]] bool CloseCommandPresent();
// Answers for the quit box (true = OK), consumed in order; Cancel when none is left.
void QueueConfirmAnswers(std::vector<bool> answers);
[[nodiscard]] std::vector<std::pair<WString, WString>> ConfirmBoxes();  // (text, caption)
// Answers of the open-file dialog, consumed in order; cancel when none is left.
void QueueDialogAnswers(std::vector<std::optional<WString>> answers);
[[nodiscard]] int DialogCount();
[[nodiscard]] WString RuntimeLocale();
[[nodiscard]] void (*InterruptHandler())(int);
// Exit code passed to EndProcess, if any.
[[nodiscard]] std::optional<int> ExitCode();

// ---- Token ---------------------------------------------------------------------------------
// Privileges the token holds (default: all fourteen the controller asks for).
void SetHeldPrivileges(std::set<WString> names);
[[nodiscard]] bool PrivilegeEnabled(WStringView name);

// ---- Processes -----------------------------------------------------------------------------
struct StartedProcess {
    WString application, command_line;
};
// Simulates the program started by StartProcess; returns false to make the start fail.
void OnStartProcess(std::function<bool(const StartedProcess&)> program);
[[nodiscard]] const std::vector<StartedProcess>& StartedProcesses();
struct ProcessInfo {
    std::uint32_t pid = 0;
    bool opens_for_injection = true;
    std::optional<WString> image_path;  // empty: cannot be opened for query and read
};
void SetProcesses(std::vector<ProcessInfo> processes);
void SetCurrentProcessId(std::uint32_t pid);  // default 4242
void FailProcessSnapshot(bool fail);
void SetModules(std::optional<std::vector<os::ModuleEntry>> modules);  // nullopt: snapshot fails

// ---- Time ----------------------------------------------------------------------------------
// Simulated milliseconds. A wait runs the actions scheduled within its time-out in order and
// ends as soon as its event is signalled; otherwise it advances the clock by the time-out.
[[nodiscard]] std::uint64_t NowMs();
void ScheduleAt(std::uint64_t ms, std::function<void()> action);

}  // namespace vsb::fake
