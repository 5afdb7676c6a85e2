// The self-check against the system Wine presents: the inventory queries, the trust library
// and the conflict scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/sysinfo.h"
#include "selfcheck/environment.h"
#include "selfcheck/inventory_format.h"
#include "selfcheck/os_check.h"
#include "selfcheck/self_check.h"
#include "selfcheck/signature.h"
#include "tests/wine/scratch.h"
#include "tests/wine/system_handles.h"

namespace vsb::wine_test {
namespace {

// Runs `body` with standard output sent to a scratch file and returns what it printed. The
// runtime's text mode writes CR LF for each LF, so the "\r\n" of our texts arrives as
// "\r\r\n"; that is folded back.
template <class Body>
std::string CaptureOutput(Body body) {
    // The capture file is a sibling of the scratch directory, named from the process id with
    // "_out.txt" added, so ScratchTest's clean-up never removes it and two runs never share it.
    const WString file = ScratchDirectory() + u"_out.txt";
    // Flushing before descriptor 1 is swapped sends text already buffered by stdio to the real
    // output, not into the capture.
    std::fflush(stdout);
    // A duplicate of the original descriptor is kept so that standard output can be pointed back
    // after the body runs.
    const int saved = ::_dup(1);
    const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(file.c_str()),
                            _O_CREAT | _O_TRUNC | _O_WRONLY, 0600);
    // A failed open is only recorded, because gtest's fatal assertions need a function returning
    // void; the body still runs, and its output is then lost.
    EXPECT_GE(fd, 0);
    ::_dup2(fd, 1);
    body();
    // This second flush moves everything the body printed through stdio into the file before
    // descriptor 1 is restored.
    std::fflush(stdout);
    ::_dup2(saved, 1);
    ::_close(fd);
    ::_close(saved);
    // An unreadable file gives an empty string, which the later line checks report as missing
    // lines.
    std::string out = ReadFileBytes(file).value_or("");
    ::DeleteFileW(AsWide(file));
    // Each "\r\r\n" loses its first character, and the search goes on from the same position:
    // "a\r\r\nb" becomes "a\r\nb".
    for (auto pos = out.find("\r\r\n"); pos != std::string::npos; pos = out.find("\r\r\n", pos)) {
        out.erase(pos, 1);
    }
    return out;
}

// Splits on CR LF only. Empty lines between pairs are kept, and a trailing CR LF adds no last
// line: "x\r\n\r\ny" gives "x", "", "y", and "x\r\n" gives only "x".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string Narrow(const WString& text) {
    return NarrowAscii(text);
}

// Handles this process holds. Empty when the system's handle list cannot be read.
std::optional<std::size_t> OwnHandleCount() {
    // Counts the entries in the system handle list whose owner is this process, because Wine's own
    // handle count gives 0.
    const auto handles = vsb::testing::SystemHandlesOf(::GetCurrentProcessId());
    if (!handles) return std::nullopt;
    return handles->size();
}

WString SystemDirectoryPath() {
    wchar_t dir[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(dir, MAX_PATH);
    return FromWide(dir, length);
}

// Checks one line against `pattern` and moves on.
class LineReader {
  public:
    explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // Each call consumes one line whether or not it matches, so one mismatch does not shift the
    // checks after it; running out of lines is itself a failure.
    bool Next(const std::string& pattern) {
        if (at_ >= lines_.size()) {
            ADD_FAILURE() << "no line left for " << pattern;
            return false;
        }
        // regex_match must cover the whole line, so every pattern is anchored, and "" matches only
        // an empty line.
        const bool ok = std::regex_match(lines_[at_], std::regex(pattern));
        EXPECT_TRUE(ok) << "line " << at_ << ": \"" << lines_[at_] << "\" vs " << pattern;
        ++at_;
        return ok;
    }
    // Neither advances nor fails, so callers can loop over lines that may or may not be present.
    bool Peek(const std::string& pattern) const {
        return at_ < lines_.size() && std::regex_match(lines_[at_], std::regex(pattern));
    }
    bool AtEnd() const { return at_ == lines_.size(); }

  private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

// Escapes regex metacharacters so that literal text matches only itself: "6.1.7601 Service Pack 1"
// becomes "6\.1\.7601 Service Pack 1". The "$&" replacement puts a backslash before the matched
// character.
std::string Quote(const std::string& text) {
    static const std::regex metacharacters(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, metacharacters, R"(\$&)");
}

TEST(SelfCheckWine, InventoryOfTheRealSystemIsWellFormed) {
    int result = 0;
    // The printed inventory is checked against figures the test reads itself, straight from the
    // API.
    const std::string out = CaptureOutput([&] { result = CheckOperatingSystem(); });

    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The size is set to the extended structure, so the service pack field used in the version
    // line gets filled.
    ASSERT_TRUE(::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)));
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    ULARGE_INTEGER available = {}, total = {}, free = {};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(L"C:", &available, &total, &free));
    // The adapter list is read here with a 64 KiB buffer, and its status later decides the
    // expected result.
    const auto adapters = os::QueryAdapters(64 * 1024);

    LineReader lines(Lines(out));
    lines.Next(R"(Checking Operating System\.\.\.Please wait for a moment\.\.\.)");
    lines.Next("");
    lines.Next(R"(Checking Operating System version\.\.\.)");
    const std::string name =
        Narrow(WString(VersionName(version.dwMajorVersion, version.dwMinorVersion)));
    lines.Next("OS Name:   \tMicrosoft Windows " + name);
    const std::string version_text = std::to_string(version.dwMajorVersion) + "." +
                                     std::to_string(version.dwMinorVersion) + "." +
                                     std::to_string(version.dwBuildNumber) + " Service Pack " +
                                     std::to_string(version.wServicePackMajor);
    lines.Next(Quote("OS Version:\t" + version_text));
    lines.Next("");
    lines.Next(R"(Checking CPU info\.\.\.)");
    // One count line, then one line per processor with its index, two words and a "~N Mhz" clock.
    lines.Next("CPU:       \t" + std::to_string(system.dwNumberOfProcessors) + " CPU installed\\.");
    for (DWORD n = 0; n < system.dwNumberOfProcessors; ++n) {
        lines.Next("           \t\\[" + std::to_string(n) + R"(\]: .* .* ~\d+ Mhz)");
    }
    lines.Next("");
    lines.Next(R"(Checking System info\.\.\.)");
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Quoted because the paths contain backslashes, which are regex metacharacters.
    lines.Next(Quote("WinDir:    \t" + Narrow(FromWide(windows))));
    lines.Next(Quote("SysDir:    \t" + Narrow(SystemDirectoryPath())));
    lines.Next("");
    lines.Next(R"(Checking Memory info\.\.\.)");
    // Physical and virtual memory must start with a nonzero digit, but free memory may be 0.
    lines.Next(R"(PhysMem:   \t[1-9]\d* MB)");
    lines.Next(R"(PhysFree:  \t\d+ MB)");
    lines.Next(R"(VirtualMem:\t[1-9]\d* MB)");
    lines.Next("");
    lines.Next(R"(Checking Drive info\.\.\.)");
    // C:'s total size is formatted with the same helpers the code uses, so it must match exactly.
    // Free space can change between calls, so only its shape is checked.
    const std::string c_total = MegabyteField(WholeMegabytes(total.QuadPart)) + "MB\\(" +
                                GigabyteField(WholeMegabytes(total.QuadPart)) + "GB\\)";
    lines.Next(R"(\[C:\]        \t\[FIXED\] TotalSpace:)" + c_total +
               R"( FreeSpace:[ \d]{5}\d+MB\([ \d]{2}\d*\.\dGB\))");
    // Drives D: to Z: are optional. Each is either a non-fixed type on its own or a fixed drive
    // with both sizes.
    while (lines.Peek(R"(\[[D-Z]:\].*)")) {
        lines.Next(R"(\[[D-Z]:\]        \t\[(UNKNOWN|REMOVABLE|REMOTE|CDROM|RAMDISK)\]|)"
                   R"(\[[D-Z]:\]        \t\[FIXED\] TotalSpace:[ \d]{5}\d+MB\([ \d]{2}\d*\.\dGB\) )"
                   R"(FreeSpace:[ \d]{5}\d+MB\([ \d]{2}\d*\.\dGB\))");
    }
    lines.Next("");
    lines.Next(R"(Checking Network info\.\.\.)");
    // Only adapters of type 6 get lines, numbered from 1 among those alone, so a skipped adapter
    // leaves no gap.
    int ethernet = 0;
    for (const auto& adapter : adapters.adapters) {
        if (adapter.type != 6) continue;
        ++ethernet;
        lines.Next("\\[NIC\\]      \t\\[" + std::to_string(ethernet) +
                   "\\]: " + Quote(adapter.description));
        lines.Next(R"(           \tIP Address:\[[\d.]*\])");
        lines.Next(R"(           \tSubnet Mask:\[[\d.]*\])");
        lines.Next(R"(           \tDefault Gateway:\[[\d.]*\])");
        // The physical address is up to eight dash-joined hex pairs, or empty.
        lines.Next(R"(           \tPhysical Address:\[([0-9A-F]{2}(-[0-9A-F]{2}){0,7})?\])");
    }
    // Any extra line the checks did not consume fails here, with the whole output shown.
    EXPECT_TRUE(lines.AtEnd()) << out;
    // The check reports 1 only when the adapter query succeeded; any other status gives 0.
    EXPECT_EQ(result, adapters.status == os::AdapterQuery::Status::Ok ? 1 : 0);
    std::printf("[ figures  ] OS Version:\t%s; %d Ethernet adapter(s)\n", version_text.c_str(),
                ethernet);
}

TEST(SelfCheckWine, AdapterListIsReadAfterOneRetryAtTheReportedSize) {
    const auto first = os::QueryAdapters(640);
    // Failed means there are no adapters at all, so the overflow path cannot be shown.
    if (first.status == os::AdapterQuery::Status::Failed) GTEST_SKIP() << "no network adapters";
    // One 64-bit adapter record alone is larger than 640 bytes.
    ASSERT_EQ(first.status, os::AdapterQuery::Status::BufferOverflow);
    EXPECT_GT(first.needed_bytes, 640u);
    // The retry uses exactly the size the first call reported, not a larger guess.
    const auto second = os::QueryAdapters(first.needed_bytes);
    ASSERT_EQ(second.status, os::AdapterQuery::Status::Ok);
    EXPECT_FALSE(second.adapters.empty());
    // No hardware address may be longer than 8 bytes.
    for (const auto& adapter : second.adapters) EXPECT_LE(adapter.address.size(), 8u);
    std::printf(
        "[ figures  ] adapter list: 640 bytes -> overflow, %u bytes reported, %zu adapter(s)\n",
        static_cast<unsigned>(first.needed_bytes), second.adapters.size());
}

TEST(SelfCheckWine, TrustLibraryComesFromTheSystemDirectory) {
    ASSERT_EQ(LoadWinTrust(), 1);
    const HMODULE module = ::GetModuleHandleW(L"wintrust.dll");
    ASSERT_NE(module, nullptr);
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    // Compared without case, since Wine and Windows may report the path in a different case.
    EXPECT_TRUE(EqualsNoCase(FromWide(path, length), SystemDirectoryPath() + u"\\wintrust.dll"))
        << Narrow(FromWide(path, length));
}

TEST(SelfCheckWine, ClassifiesAWineModuleAndAMissingFile) {
    const WString kernel32 = SystemDirectoryPath() + u"\\kernel32.dll";
    const WString missing = SystemDirectoryPath() + u"\\no_such_module_vsb.dll";
    // Wine's own modules carry no signature and its catalog database is empty.
    EXPECT_EQ(ClassifyModuleSignature(kernel32), kSignatureNone);
    EXPECT_EQ(ClassifyModuleSignature(missing), kSignatureNone);
    EXPECT_LT(VerifyEmbeddedSignature(kernel32), 0);
    EXPECT_LT(VerifyEmbeddedSignature(missing), 0);

    // Size and hash start with made-up values so that the test shows both are overwritten: on
    // success the hash length equals the size, and on failure they become 0 and empty.
    std::uint32_t size = 7;
    std::vector<std::uint8_t> hash(3);
    ASSERT_EQ(HashFileForCatalog(kernel32, size, hash), 1);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(hash.size(), size);
    EXPECT_EQ(HashFileForCatalog(missing, size, hash), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(hash.empty());
}

TEST(SelfCheckWine, ProcessImageNameOfItselfAndOfNoProcess) {
    WString buffer = u"Unknown";
    // With false, the name is only the file name of the image, not its full path.
    ASSERT_EQ(GetProcessImageName(::GetCurrentProcessId(), buffer, kPathCapacity, false), 1);
    EXPECT_TRUE(EqualsNoCase(buffer, u"wine_tests.exe")) << Narrow(buffer);
    buffer = u"Unknown";
    // An id that is not a multiple of four: the call fails and leaves the buffer untouched.
    EXPECT_EQ(GetProcessImageName(0xFFFFFFF1u, buffer, kPathCapacity, true), 0);
    EXPECT_EQ(buffer, u"Unknown");
}

TEST(SelfCheckWine, SelfCheckGivesAVerdictPerStepAndClosesEveryHandle) {
    // The first run loads the trust library and acquires the catalog context, which stay.
    (void)CaptureOutput([] { (void)SelfCheck(); });
    const auto handles_before = OwnHandleCount();
    ASSERT_TRUE(handles_before.has_value());
    // The count must see a handle for the comparison below to mean anything.
    const HANDLE probe = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const auto handles_probe = OwnHandleCount();
    ::CloseHandle(probe);
    // The count must grow by exactly one, so the comparison after the second run is not empty.
    ASSERT_EQ(handles_probe, *handles_before + 1);

    int result = 0;
    const std::string out = CaptureOutput([&] { result = SelfCheck(); });
    // A second run must leave the handle count where the first run left it.
    EXPECT_EQ(OwnHandleCount(), handles_before);

    const std::pair<const char*, const char*> verdicts[] = {
        {"\r\nCheck Operating System complete successfully!\r\n\r\n",
         "Vantrel-SandBox may not work well on this Operating System!\r\n\r\n"},
        {"Adjust privileges complete successfully!\r\n\r\n",
         "\r\nVantrel-SandBox may not work well on this low privilege mode!\r\n\r\n"},
        {"Check environment complete successfully!\r\n\r\n",
         "Vantrel-SandBox may not work well in this environment!\r\n\r\n"},
    };
    int failed = 0;
    std::size_t at = 0;
    // For each step exactly one of its two verdicts must appear, searching from the previous
    // verdict on. Because npos is the largest value, min picks the one that was found.
    for (const auto& [pass, fail] : verdicts) {
        const auto p = out.find(pass, at);
        const auto f = out.find(fail, at);
        ASSERT_TRUE((p == std::string::npos) != (f == std::string::npos)) << out;
        if (f != std::string::npos) ++failed;
        at = std::min(p, f);
    }
    // The result is minus the number of failed steps: two failures give -2.
    EXPECT_EQ(result, -failed);
    const std::string closing =
        "Self checking...Please wait for a moment...\r\n\r\nSelf checking...\r\n\r\n"
        "Self check complete successfully!\r\n\r\n";
    ASSERT_GE(out.size(), closing.size());
    // The output must end with the closing block, after all the per-step verdicts.
    EXPECT_EQ(out.substr(out.size() - closing.size()), closing);

    std::size_t processes = 0, modules = 0;
    for (const auto& line : Lines(out)) {
        // rfind from position 0 is a prefix test, so only lines starting with the tag are counted.
        processes += line.rfind("[Process]", 0) == 0;
        modules += line.rfind("[Module]", 0) == 0;
    }
    std::printf("[ figures  ] SelfCheck() = %d; %zu process line(s), %zu module line(s)\n", result,
                processes, modules);
}

}  // namespace
}  // namespace vsb::wine_test
