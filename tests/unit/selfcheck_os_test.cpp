/*
 * Runs CheckOperatingSystem against the fake platform and compares the sequence of printed pieces,
 * each paired with the number printed with it. The check goes in order through the version, CPU,
 * system directories, memory, drives and network, so the tests seed fake state first and then read
 * Prints, Out and the fake's operation log. The result is 1 when adapters were listed, 0 when the
 * adapter query failed or found nothing, and -1 when it stops after the version check. Test cases
 * that loop call fake::Reset themselves so one case's seeds do not leak into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_selfcheck.h"
#include "selfcheck/os_check.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

using testing::Out;
using testing::Prints;
using Lines = std::vector<std::pair<std::string, int>>;

// kMb and kGb build byte counts whose whole-megabyte truncation is easy to trace.
constexpr std::uint64_t kMb = 1 << 20;
constexpr std::uint64_t kGb = 1 << 30;
// Registry paths of the first two processors; the check reads ~MHz, Identifier and
// VendorIdentifier below them.
constexpr const char16_t* kCpu0 = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char16_t* kCpu1 = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\1";

// Both headings start every run, even one that stops right after the version check.
const std::pair<std::string, int> kHeading{
    "Checking Operating System...Please wait for a moment...\r\n\r\n", 11};
const std::pair<std::string, int> kVersionHeading{"Checking Operating System version...\r\n", 7};

// Builds an adapter of the given type and address with fixed IP, mask and gateway texts, so tests
// only vary what they examine.
os::AdapterInfo Adapter(std::string description, std::uint32_t type,
                        std::vector<std::uint8_t> address = {}) {
    return {std::move(description), std::move(address), type,
            "192.168.1.7",          "255.255.255.0",    "192.168.1.1"};
}

// Prints after the network heading, or nullopt when the heading was not printed.
std::optional<Lines> AfterNetworkHeading() {
    const auto prints = Prints();
    const auto it = std::find(prints.begin(), prints.end(),
                              std::make_pair(std::string("\r\nChecking Network info...\r\n"), 7));
    // nullopt tells "the network step was never reached" apart from "reached but printed nothing".
    if (it == prints.end()) return std::nullopt;
    return Lines(it + 1, prints.end());
}

// FakeTest is the base for these tests and is expected to give each test a fresh fake platform.
class OsCheckTest : public testing::FakeTest {};

// Seeds a complete machine and checks every printed piece in order.
TEST_F(OsCheckTest, PrintsTheWholeInventoryOfASeededComputer) {
    fake::SetProcessorCount(2);
    fake::SetDwordValue(os::Root::LocalMachine, kCpu0, u"~MHz", 2400);
    fake::SetStringValue(os::Root::LocalMachine, kCpu0, u"Identifier",
                         u"Intel64 Family 6 Model 158 Stepping 10");
    fake::SetStringValue(os::Root::LocalMachine, kCpu0, u"VendorIdentifier", u"GenuineIntel");
    // Processor 1 has no key: its line shows empty texts and 0 MHz.
    fake::SetMemoryStatus({4 * kGb, kGb + kMb - 1, 2 * kGb});
    // A is type 2 with no space figures. D is fixed but its space query fails, so it prints zeros.
    // E is type 7 (UNKNOWN) and Z is type 5 (CDROM).
    fake::SetDrives({{'A', {2, std::nullopt}},
                     {'C', {3, os::DiskSpace{1073741824, 536870912}}},
                     {'D', {3, std::nullopt}},
                     {'E', {7, std::nullopt}},
                     {'Z', {5, std::nullopt}}});
    // The type 24 loopback is skipped. The Intel adapter is numbered 1 and the Realtek one 2, with
    // its "%s" printed literally and its address texts empty.
    fake::SetAdapters({Adapter("MS TCP Loopback interface", 24),
                       Adapter("Intel(R) PRO/1000 MT", 6, {0x00, 0x0C, 0x29, 0x3E, 0x5F, 0x01}),
                       {"Realtek %s", {}, 6, "", "", ""}});

    // The result is 1 because adapters were listed.
    EXPECT_EQ(CheckOperatingSystem(), 1);

    // PhysFree reads 1024 because kGb + kMb - 1 bytes truncate to 1024 whole megabytes. Each
    // adapter prints two pieces: its details, then its physical address.
    const Lines expected = {
        kHeading,
        kVersionHeading,
        {"OS Name:   \tMicrosoft Windows 7\r\nOS Version:\t6.1.7601 Service Pack 1\r\n\r\n", 9},
        {"Checking CPU info...\r\n", 7},
        {"CPU:       \t2 CPU installed.\r\n", 9},
        {"           \t[0]: Intel64 Family 6 Model 158 Stepping 10 GenuineIntel ~2400 Mhz\r\n", 9},
        {"           \t[1]:   ~0 Mhz\r\n", 9},
        {"\r\nChecking System info...\r\n", 7},
        {"WinDir:    \tC:\\Windows\r\n", 9},
        {"SysDir:    \tC:\\Windows\\system32\r\n", 9},
        {"\r\nChecking Memory info...\r\n", 7},
        {"PhysMem:   \t4096 MB\r\n", 9},
        {"PhysFree:  \t1024 MB\r\n", 9},
        {"VirtualMem:\t2048 MB\r\n", 9},
        {"\r\nChecking Drive info...\r\n", 7},
        {"[A:]        \t[REMOVABLE]\r\n", 9},
        {"[C:]        \t[FIXED] TotalSpace:  1024MB( 1.0GB) FreeSpace:   512MB( 0.5GB)\r\n", 9},
        // The free-space query failed.
        {"[D:]        \t[FIXED] TotalSpace:     0MB( 0.0GB) FreeSpace:     0MB( 0.0GB)\r\n", 9},
        {"[E:]        \t[UNKNOWN]\r\n", 9},
        {"[Z:]        \t[CDROM]\r\n", 9},
        {"\r\nChecking Network info...\r\n", 7},
        {"[NIC]      \t[1]: Intel(R) PRO/1000 MT\r\n           \tIP Address:[192.168.1.7]\r\n"
         "           \tSubnet Mask:[255.255.255.0]\r\n           \tDefault "
         "Gateway:[192.168.1.1]\r\n",
         9},
        {"           \tPhysical Address:[00-0C-29-3E-5F-01]\r\n", 9},
        {"[NIC]      \t[2]: Realtek %s\r\n           \tIP Address:[]\r\n"
         "           \tSubnet Mask:[]\r\n           \tDefault Gateway:[]\r\n",
         9},
        {"           \tPhysical Address:[]\r\n", 9},
    };
    EXPECT_EQ(Prints(), expected);
    // Every registry key or handle the check opened must be closed again.
    EXPECT_EQ(fake::OpenHandleCount(), 0);
    // The adapter lines are the system's bytes, printed narrow.
    EXPECT_TRUE(fake::Output().back().narrow);
}

// Versions 3.x and 4.x are named NT, 5.0 to 5.2 are 2000, XP and 2003, 6.0 is Vista and 6.1 is 7.
// Anything later prints "Unknown" but the check still goes on. The fourth field is 2 in each named
// case.
TEST_F(OsCheckTest, NamesEachVersion) {
    struct Case {
        os::OsVersion version;
        const char* lines;
    } const cases[] = {
        {{4, 0, 1381, 2, 6}, "Microsoft Windows NT\r\nOS Version:\t4.0.1381 Service Pack 6\r\n"},
        {{3, 51, 1057, 2, 5}, "Microsoft Windows NT\r\nOS Version:\t3.51.1057 Service Pack 5\r\n"},
        {{5, 0, 2195, 2, 4}, "Microsoft Windows 2000\r\nOS Version:\t5.0.2195 Service Pack 4\r\n"},
        {{5, 1, 2600, 2, 3}, "Microsoft Windows XP\r\nOS Version:\t5.1.2600 Service Pack 3\r\n"},
        {{5, 2, 3790, 2, 2}, "Microsoft Windows 2003\r\nOS Version:\t5.2.3790 Service Pack 2\r\n"},
        {{6, 0, 6002, 2, 2}, "Microsoft Windows Vista\r\nOS Version:\t6.0.6002 Service Pack 2\r\n"},
        {{6, 1, 7601, 2, 1}, "Microsoft Windows 7\r\nOS Version:\t6.1.7601 Service Pack 1\r\n"},
        {{6, 2, 9200, 2, 0},
         "Microsoft Windows Unknown\r\nOS Version:\t6.2.9200 Service Pack 0\r\n"},
        {{6, 3, 9600, 2, 0},
         "Microsoft Windows Unknown\r\nOS Version:\t6.3.9600 Service Pack 0\r\n"},
        {{10, 0, 19045, 2, 0},
         "Microsoft Windows Unknown\r\nOS Version:\t10.0.19045 Service Pack 0\r\n"},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::SetOsVersion(c.version);
        // After Reset the fake has no adapters, so the network step reports 0.
        EXPECT_EQ(CheckOperatingSystem(), 0);  // no adapters
        const auto prints = Prints();
        ASSERT_GE(prints.size(), 3u);
        // prints[2] is the piece right after the two headings.
        EXPECT_EQ(prints[2], std::make_pair("OS Name:   \t" + std::string(c.lines) + "\r\n", 9));
    }
}

// An unreadable version prints only the headings. Each rejected version carries a fourth field
// other than 2 and adds the "Do not support" line. All of them return -1.
TEST_F(OsCheckTest, StopsEarlyWithoutAReadableNtVersion) {
    struct Case {
        std::optional<os::OsVersion> version;
        Lines prints;
    } const cases[] = {
        {std::nullopt, {kHeading, kVersionHeading}},
        {os::OsVersion{4, 10, 1998, 1, 0},
         {kHeading, kVersionHeading, {"Do not support this Operating System!\r\n\r\n", 12}}},
        {os::OsVersion{3, 1, 0, 0, 0},
         {kHeading, kVersionHeading, {"Do not support this Operating System!\r\n\r\n", 12}}},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::SetOsVersion(c.version);
        EXPECT_EQ(CheckOperatingSystem(), -1);
        EXPECT_EQ(Prints(), c.prints);
        // No platform call follows the version query, so nothing else is read or changed.
        EXPECT_EQ(fake::OperationLog(), std::vector<std::string>{"GetOsVersion"});
        // The critical-error mode is still untouched because the drive walk was never reached.
        EXPECT_FALSE(fake::CriticalErrorsFail());
    }
}

TEST_F(OsCheckTest, ProcessorLinesShowWhatCouldBeRead) {
    // Identifiers are read with a data size of 256 bytes: 127 characters and the terminator
    // fit, 128 do not.
    const WString fits(127, u'a');
    const WString too_long(128, u'b');
    // Processor 2 has no key, so its identifier and vendor print empty and its clock prints 0.
    fake::SetProcessorCount(3);
    fake::SetStringValue(os::Root::LocalMachine, kCpu0, u"Identifier", fits);
    // The 128-character vendor does not fit, so processor 0 shows an empty vendor.
    fake::SetStringValue(os::Root::LocalMachine, kCpu0, u"VendorIdentifier", too_long);
    // A ~MHz value of binary type is not taken as the clock, so it prints 0.
    fake::SetValue(os::Root::LocalMachine, kCpu0, u"~MHz", os::kRegBinary, {0x10, 0x0E, 0, 0, 0});
    fake::SetStringValue(os::Root::LocalMachine, kCpu1, u"VendorIdentifier", u"AuthenticAMD");
    fake::SetDwordValue(os::Root::LocalMachine, kCpu1, u"~MHz", 3600);
    // Making processor 1's ~MHz query fail gives 0 MHz while its vendor still prints.
    fake::FailOperations("QueryValue HKLM\\" + NarrowAscii(kCpu1) + "|~MHz");

    CheckOperatingSystem();

    const std::string out = Out();
    // Each processor line is the identifier, a space, the vendor, a space and "~" with the clock.
    EXPECT_NE(out.find("CPU:       \t3 CPU installed.\r\n"
                       "           \t[0]: " +
                       NarrowAscii(fits) +
                       "  ~0 Mhz\r\n"
                       "           \t[1]:  AuthenticAMD ~0 Mhz\r\n"
                       "           \t[2]:   ~0 Mhz\r\n\r\nChecking System info"),
              std::string::npos)
        << out;
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(OsCheckTest, ProcessorClockIsTheDwordValue) {
    fake::SetDwordValue(os::Root::LocalMachine, kCpu0, u"~MHz", 0x12345678);
    CheckOperatingSystem();
    // 0x12345678 is printed in decimal as 305419896.
    EXPECT_NE(Out().find("[0]:   ~305419896 Mhz\r\n"), std::string::npos) << Out();
}

// With a count of 0 no processor key is read, even though processor 0 is seeded.
TEST_F(OsCheckTest, NoProcessorsPrintsTheCountOnly) {
    fake::SetProcessorCount(0);
    fake::SetDwordValue(os::Root::LocalMachine, kCpu0, u"~MHz", 2400);
    CheckOperatingSystem();
    const std::string out = Out();
    EXPECT_NE(out.find("CPU:       \t0 CPU installed.\r\n\r\nChecking System info"),
              std::string::npos);
    for (const auto& entry : fake::OperationLog()) {
        EXPECT_EQ(entry.find("CentralProcessor"), std::string::npos) << entry;
    }
}

// The critical-error mode is set once before any drive is touched. Then every letter from A to Z
// is asked for its type, and space is asked for only on the type 3 drives C and Y.
TEST_F(OsCheckTest, DriveWalkSetsTheErrorModeFirstAndAsksForSpaceOfFixedDrivesOnly) {
    fake::SetDrives({{'B', {4, std::nullopt}},
                     {'C', {3, os::DiskSpace{kGb, kGb}}},
                     {'Y', {3, os::DiskSpace{kGb, 0}}}});
    CheckOperatingSystem();
    EXPECT_TRUE(fake::CriticalErrorsFail());
    std::vector<std::string> drive_calls;
    for (const auto& entry : fake::OperationLog()) {
        // rfind(prefix, 0) == 0 is a starts-with test.
        if (entry.rfind("Drive", 0) == 0 || entry.rfind("GetDiskSpace", 0) == 0 ||
            entry == "FailCriticalErrors") {
            drive_calls.push_back(entry);
        }
    }
    std::vector<std::string> expected = {"FailCriticalErrors"};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        expected.push_back(std::string("DriveType ") + letter + ":");
        if (letter == 'C' || letter == 'Y')
            expected.push_back(std::string("GetDiskSpace ") + letter + ":");
    }
    EXPECT_EQ(drive_calls, expected);
}

// The first query uses 640 bytes. If the list needs more, a single retry uses the size the first
// call reported. When the list grows again before the retry (growth 200), the check gives up with
// 0 rather than asking a third time.
TEST_F(OsCheckTest, AdapterListIsReadWithAtMostOneRetryAtTheReportedSize) {
    const std::vector<os::AdapterInfo> two = {Adapter("First", 6), Adapter("Second", 6)};
    struct Case {
        const char* name;
        std::uint32_t needed;
        std::uint32_t growth;
        const char* failing;  // operation prefix made to fail, or ""
        std::vector<std::uint32_t> capacities;
        int result;
    } const cases[] = {
        {"fits", 640, 0, "", {640}, 1},
        {"needs more than 640", 1500, 0, "", {640, 1500}, 1},
        {"first call fails", 640, 0, "QueryAdapters 640", {640}, 0},
        {"retry fails", 1500, 0, "QueryAdapters 1500", {640, 1500}, 0},
        {"list grows again", 1500, 200, "", {640, 1500}, 0},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::SetAdapters(two, c.needed);
        fake::GrowAdapterListPerQuery(c.growth);
        // An injected failure hits the query whose capacity matches the named prefix.
        if (*c.failing) fake::FailOperations(c.failing);
        EXPECT_EQ(CheckOperatingSystem(), c.result) << c.name;
        EXPECT_EQ(fake::AdapterQueryCapacities(), c.capacities) << c.name;
        const auto after = AfterNetworkHeading();
        ASSERT_TRUE(after) << c.name;
        // A listing prints four pieces for the two adapters; a failed query prints nothing after
        // the network heading.
        EXPECT_EQ(after->size(), c.result == 1 ? 4u : 0u) << c.name;
    }
}

// Numbering counts only type 6 adapters, so a loopback listed first does not shift "[1]". A list
// of other types still returns 1 but prints nothing. An empty list returns 0 while the network
// heading is still printed.
TEST_F(OsCheckTest, AdaptersAreNumberedAmongEthernetOnes) {
    struct Case {
        std::vector<os::AdapterInfo> adapters;
        int result;
        std::vector<std::string> numbered;
    } const cases[] = {
        {{Adapter("Loopback", 24), Adapter("One", 6), Adapter("Two", 6)},
         1,
         {"[1]: One", "[2]: Two"}},
        {{Adapter("Token ring", 9), Adapter("PPP", 23)}, 1, {}},
        {{}, 0, {}},  // no adapters at all: the system reports an error
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::SetAdapters(c.adapters);
        EXPECT_EQ(CheckOperatingSystem(), c.result);
        const auto after = AfterNetworkHeading();
        ASSERT_TRUE(after);
        // Each numbered adapter prints two pieces, so the list is twice their count.
        ASSERT_EQ(after->size(), 2 * c.numbered.size());
        for (std::size_t i = 0; i < c.numbered.size(); ++i) {
            // The line must start with the NIC label and that adapter's number and description.
            EXPECT_EQ((*after)[2 * i].first.rfind("[NIC]      \t" + c.numbered[i] + "\r\n", 0), 0u)
                << (*after)[2 * i].first;
        }
    }
}

}  // namespace
}  // namespace vsb
