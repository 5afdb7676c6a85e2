/*
 * Checks the text builders of the inventory report: drive lines chosen by drive type, the megabyte
 * and gigabyte columns, hex physical addresses, and the adapter, processor, directory and memory
 * lines. Wide results are narrowed by N before they are compared, and each case feeds fixed
 * numbers so that its expected line can be traced by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "selfcheck/inventory_format.h"

namespace vsb {
namespace {

// Narrows a wide builder result so it can be compared with the plain string literals below.
std::string N(const WString& text) {
    return NarrowAscii(text);
}

// Only type 3 prints the size figures. Type 1 gives an empty line, and types 0, 7 and 0xFFFFFFFF
// fall to UNKNOWN. Total and free values given to the other types must never show.
TEST(InventoryFormat, DriveLinesByTypeWithSizeFigures) {
    struct Case {
        std::uint32_t type;
        std::uint64_t total, free;
        const char* line;
    } const cases[] = {
        {3, 1073741824, 536870912,
         "[C:]        \t[FIXED] TotalSpace:  1024MB( 1.0GB) FreeSpace:   512MB( 0.5GB)\r\n"},
        // Whole megabytes: one byte short of a megabyte is nothing.
        {3, 1048575, 1048575,
         "[C:]        \t[FIXED] TotalSpace:     0MB( 0.0GB) FreeSpace:     0MB( 0.0GB)\r\n"},
        // Figures wider than their columns push the line on.
        {3, 2199023255552, 1099511627776,
         "[C:]        \t[FIXED] TotalSpace:2097152MB(2048.0GB) FreeSpace:1048576MB(1024.0GB)\r\n"},
        {1, 1073741824, 0, ""},
        {0, 0, 0, "[C:]        \t[UNKNOWN]\r\n"},
        {2, 1073741824, 0, "[C:]        \t[REMOVABLE]\r\n"},
        {4, 0, 0, "[C:]        \t[REMOTE]\r\n"},
        {5, 0, 0, "[C:]        \t[CDROM]\r\n"},
        {6, 0, 0, "[C:]        \t[RAMDISK]\r\n"},
        {7, 0, 0, "[C:]        \t[UNKNOWN]\r\n"},
        {0xFFFFFFFF, 0, 0, "[C:]        \t[UNKNOWN]\r\n"},
    };
    for (const auto& c : cases) {
        // The type is streamed on failure so the failing case can be found.
        EXPECT_EQ(N(DriveLine(DriveRootName('C'), c.type, {c.total, c.free})), c.line) << c.type;
    }
    EXPECT_EQ(N(DriveRootName('A')), "A:");
}

// 1,610,612,735 bytes are 1535.99 MB. This truncates to 1535, and 1535 / 1024 = 1.499, which
// "%4.1f" prints as " 1.5".
TEST(InventoryFormat, GigabyteFigureDerivesFromTheTruncatedMegabytes) {
    // 1,610,612,735 bytes are 1535 whole MB: 1.49902 GB, not the 1.5 the bytes would give.
    EXPECT_EQ(GigabyteField(WholeMegabytes(1610612735)), " 1.5");
    // Taking away 52 MB gives 1483 whole MB; 1483 / 1024 = 1.448, printed " 1.4".
    EXPECT_EQ(GigabyteField(WholeMegabytes(1610612735 - 1048576 * 52)), " 1.4");
    // The MB count enters as an unsigned 32-bit number.
    EXPECT_EQ(GigabyteField((std::uint64_t{1} << 32) + 1024), " 1.0");
    EXPECT_EQ(MegabyteField((std::uint64_t{1} << 32) + 1024), "  1024");
}

// The rounding must agree with snprintf "%4.1f" on mb / 1024.0. The test checks each value below
// 400000 and then the top of the unsigned 32-bit range.
TEST(InventoryFormat, GigabyteFigureRoundsAsTheCRuntimeFormatsOneDecimal) {
    auto matches = [](std::uint32_t mb) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%4.1f", mb / 1024.0);
        return GigabyteField(mb) == expected;
    };
    // ASSERT stops at the first mismatch, so a broken rounder reports one value instead of
    // hundreds of thousands.
    for (std::uint32_t mb = 0; mb < 400000; ++mb) ASSERT_TRUE(matches(mb)) << mb;
    for (std::uint32_t mb : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFE00u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(matches(mb)) << mb;
    }
}

// Each byte becomes two upper-case hex digits, and the pairs are joined by '-'. No bytes give an
// empty text and one byte gives no dash.
TEST(InventoryFormat, PhysicalAddressAsUpperCaseHexPairs) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {{0x00, 0x0C, 0x29, 0x3E, 0x5F, 0x01}, "00-0C-29-3E-5F-01"},
        {{}, ""},
        {{0xAB}, "AB"},
        {{0xFF, 0x00, 0xA0, 0x0A, 0x10, 0x01, 0xFE, 0xEF}, "FF-00-A0-0A-10-01-FE-EF"},
    };
    for (const auto& c : cases) EXPECT_EQ(PhysicalAddressText(c.bytes), c.text);
    // An empty address still prints its line, with empty brackets.
    EXPECT_EQ(PhysicalAddressLine({}), "           \tPhysical Address:[]\r\n");
}

// Percent signs in system text must come out literally, never read as format directives.
TEST(InventoryFormat, SystemTextIsPrintedAsData) {
    os::AdapterInfo adapter{"Intel %s %n %d", {}, 6, "10.0.0.5", "255.0.0.0", "10.0.0.1"};
    EXPECT_EQ(
        AdapterLines(2, adapter),
        "[NIC]      \t[2]: Intel %s %n %d\r\n           \tIP Address:[10.0.0.5]\r\n"
        "           \tSubnet Mask:[255.0.0.0]\r\n           \tDefault Gateway:[10.0.0.1]\r\n");
    // 0xFFFFFFFF shows as ~-1, so the clock is printed as a signed 32-bit number.
    EXPECT_EQ(N(ProcessorLine(1, u"x86 %s Family", u"%d%n", 0xFFFFFFFF)),
              "           \t[1]: x86 %s Family %d%n ~-1 Mhz\r\n");
    EXPECT_EQ(N(WindowsDirectoryLine(u"C:\\%s")), "WinDir:    \tC:\\%s\r\n");
    // An empty directory still prints the label, tab and line end.
    EXPECT_EQ(N(SystemDirectoryLine(u"")), "SysDir:    \t\r\n");
}

// Bytes are cut to whole megabytes: 4 << 30 is 4096 MB, 1048575 bytes is 0 MB and 128 << 40 is
// 134217728 MB. A count of zero processors still prints its line.
TEST(InventoryFormat, MemoryLinesInWholeMegabytes) {
    EXPECT_EQ(N(PhysicalMemoryLine(std::uint64_t{4} << 30)), "PhysMem:   \t4096 MB\r\n");
    EXPECT_EQ(N(PhysicalFreeLine(1048575)), "PhysFree:  \t0 MB\r\n");
    EXPECT_EQ(N(VirtualMemoryLine(std::uint64_t{128} << 40)), "VirtualMem:\t134217728 MB\r\n");
    EXPECT_EQ(N(ProcessorCountLine(0)), "CPU:       \t0 CPU installed.\r\n");
}

}  // namespace
}  // namespace vsb
