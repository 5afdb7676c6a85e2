#include "selfcheck/os_check.h"

#include "console/print.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "selfcheck/inventory_format.h"

namespace vsb {

namespace {

constexpr std::uint32_t kPlatformWin32Nt = 2;
constexpr std::uint32_t kAdapterBufferBytes = 640;
// Identifier and vendor are read with a data size of 256 bytes: 128 characters with the
// terminator, although their buffers hold 256.
constexpr std::size_t kProcessorTextBytes = 256;

// REG_SZ bytes up to the first NUL, little-endian UTF-16; an odd last byte keeps a zero high
// half, as it would in a zero-filled buffer.
WString TextFromBytes(const std::vector<std::uint8_t>& bytes) {
    WString text;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto low = bytes[i];
        const auto high = i + 1 < bytes.size() ? bytes[i + 1] : std::uint8_t{0};
        const auto unit = static_cast<char16_t>(low | (high << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

WString ReadText(const os::RegKey& key, WStringView name) {
    const auto value = os::QueryValue(key, name, kProcessorTextBytes);
    return value.status == os::QueryStatus::Ok ? TextFromBytes(value.bytes) : WString();
}

void PrintDrives() {
    PrintPlain(u"\r\nChecking Drive info...\r\n");
    // Before the walk: a drive without a medium must fail its query instead of raising the
    // system's critical-error box.
    os::FailCriticalErrors();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const WString root = DriveRootName(letter);
        const std::uint32_t type = os::DriveType(root);
        if (type == kDriveNoRootDir) continue;
        os::DiskSpace space;
        if (type == kDriveFixed) {
            // The line is printed even when the query fails; it then shows 0 MB.
            space = os::GetDiskSpace(root).value_or(os::DiskSpace{});
        }
        PrintColorW(DriveLine(root, type, space), kBrightBlue);
    }
}

// 1 when the adapter list was read and printed, 0 when it cannot be read.
int PrintAdapters() {
    PrintPlain(u"\r\nChecking Network info...\r\n");
    auto query = os::QueryAdapters(kAdapterBufferBytes);
    if (query.status == os::AdapterQuery::Status::BufferOverflow) {
        // Exactly one more attempt, at the size the first call reported.
        query = os::QueryAdapters(query.needed_bytes);
    }
    if (query.status != os::AdapterQuery::Status::Ok) return 0;
    constexpr std::uint32_t kEthernet = 6;
    int number = 0;
    for (const auto& adapter : query.adapters) {
        if (adapter.type != kEthernet) continue;
        ++number;
        PrintColorA(AdapterLines(number, adapter), kBrightBlue);
        PrintColorA(PhysicalAddressLine(adapter.address), kBrightBlue);
    }
    return 1;
}

}  // namespace

ProcessorDescription ReadProcessorDescription(std::uint32_t n) {
    ProcessorDescription cpu;
    const auto key = os::OpenKeyDefault(
        os::Root::LocalMachine,
        u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + Widen(std::to_string(n)));
    if (!key.valid()) return cpu;
    const auto mhz = os::QueryValue(key, u"~MHz", sizeof cpu.mhz);
    if (mhz.status == os::QueryStatus::Ok) {
        for (std::size_t i = 0; i < mhz.bytes.size(); ++i) {
            cpu.mhz |= std::uint32_t{mhz.bytes[i]} << (8 * i);
        }
    }
    cpu.identifier = ReadText(key, u"Identifier");
    cpu.vendor = ReadText(key, u"VendorIdentifier");
    return cpu;
}

int CheckOperatingSystem() {
    PrintColorW(u"Checking Operating System...Please wait for a moment...\r\n\r\n", kBrightCyan);
    PrintPlain(u"Checking Operating System version...\r\n");
    const auto version = os::GetOsVersion();
    if (!version) return -1;
    if (version->platform_id != kPlatformWin32Nt) {
        PrintColorW(u"Do not support this Operating System!\r\n\r\n", kBrightRed);
        return -1;
    }
    PrintColorW(OsVersionLines(*version), kBrightBlue);

    PrintPlain(u"Checking CPU info...\r\n");
    const std::uint32_t processors = os::ProcessorCount();
    PrintColorW(ProcessorCountLine(processors), kBrightBlue);
    for (std::uint32_t n = 0; n < processors; ++n) {
        const auto cpu = ReadProcessorDescription(n);
        PrintColorW(ProcessorLine(n, cpu.identifier, cpu.vendor, cpu.mhz), kBrightBlue);
    }

    PrintPlain(u"\r\nChecking System info...\r\n");
    PrintColorW(WindowsDirectoryLine(os::WindowsDirectory()), kBrightBlue);
    PrintColorW(SystemDirectoryLine(os::SystemDirectory()), kBrightBlue);

    PrintPlain(u"\r\nChecking Memory info...\r\n");
    const auto memory = os::GetMemoryStatus();
    PrintColorW(PhysicalMemoryLine(memory.total_phys), kBrightBlue);
    PrintColorW(PhysicalFreeLine(memory.avail_phys), kBrightBlue);
    PrintColorW(VirtualMemoryLine(memory.total_virtual), kBrightBlue);

    PrintDrives();
    return PrintAdapters();
}

}  // namespace vsb
