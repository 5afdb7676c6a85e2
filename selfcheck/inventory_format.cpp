/*
 * Builds the inventory texts from values already fetched; nothing here queries the system. Numbers
 * go through Decimal, which shows them as signed 32-bit. Memory and disk figures are first cut to
 * whole megabytes by WholeMegabytes. A drive line combines DriveTypeName with MegabyteField and
 * GigabyteField. Adapter lines are narrow strings, with the physical address formatted by
 * PhysicalAddressText.
 */
#include "selfcheck/inventory_format.h"

#include <cstdio>

namespace vsb {

namespace {

// "%d" of a value the system hands over as an unsigned 32-bit number.
WString Decimal(std::uint32_t value) {
    // For example, 3000000000 becomes "-1294967296".
    return Widen(std::to_string(static_cast<std::int32_t>(value)));
}

WString MemoryLine(WStringView label, std::uint64_t bytes) {
    // Truncated MB, then cut to 32 bits: 8589934592 bytes >> 20 = 8192, giving "8192 MB".
    return WString(label) + Decimal(static_cast<std::uint32_t>(WholeMegabytes(bytes))) + u" MB\r\n";
}

}  // namespace

WStringView VersionName(std::uint32_t major, std::uint32_t minor) {
    // Checked in order, so any major of 4 or less is "NT" whatever its minor. (5,3), major 6 with
    // minor 2, and major 10 all fall through to "Unknown".
    if (major <= 4) return u"NT";
    if (major == 5 && minor == 0) return u"2000";
    if (major == 5 && minor == 1) return u"XP";
    if (major == 5 && minor == 2) return u"2003";
    if (major == 6 && minor == 0) return u"Vista";
    if (major == 6 && minor == 1) return u"7";
    return u"Unknown";
}

WString OsVersionLines(const os::OsVersion& version) {
    return u"OS Name:   \tMicrosoft Windows " + WString(VersionName(version.major, version.minor)) +
           u"\r\nOS Version:\t" + Decimal(version.major) + u"." + Decimal(version.minor) + u"." +
           Decimal(version.build) + u" Service Pack " + Decimal(version.service_pack_major) +
           u"\r\n\r\n";
}

WString ProcessorCountLine(std::uint32_t count) {
    return u"CPU:       \t" + Decimal(count) + u" CPU installed.\r\n";
}

WString ProcessorLine(std::uint32_t n, WStringView identifier, WStringView vendor,
                      std::uint32_t mhz) {
    return u"           \t[" + Decimal(n) + u"]: " + WString(identifier) + u" " + WString(vendor) +
           u" ~" + Decimal(mhz) + u" Mhz\r\n";
}

WString WindowsDirectoryLine(WStringView directory) {
    return u"WinDir:    \t" + WString(directory) + u"\r\n";
}

WString SystemDirectoryLine(WStringView directory) {
    return u"SysDir:    \t" + WString(directory) + u"\r\n";
}

WString PhysicalMemoryLine(std::uint64_t bytes) {
    return MemoryLine(u"PhysMem:   \t", bytes);
}
WString PhysicalFreeLine(std::uint64_t bytes) {
    return MemoryLine(u"PhysFree:  \t", bytes);
}
WString VirtualMemoryLine(std::uint64_t bytes) {
    return MemoryLine(u"VirtualMem:\t", bytes);
}

std::string MegabyteField(std::uint64_t megabytes) {
    char text[32] = {};
    // Only the low 32 bits are kept, as signed: 4294967295 gives "    -1". The width is a minimum,
    // so 5000000 prints all seven digits.
    const long value = static_cast<std::int32_t>(static_cast<std::uint32_t>(megabytes));
    std::snprintf(text, sizeof text, "%6ld", value);
    return text;
}

std::string GigabyteField(std::uint64_t megabytes) {
    // Tenths of a GB by integer arithmetic: the runtimes the two builds link disagree on how
    // printf rounds an exact half, and x / 1024.0 often is one (256 MB is 0.25 GB).
    const std::uint64_t scaled = std::uint64_t{static_cast<std::uint32_t>(megabytes)} * 10;
    // Worked: 256 MB gives scaled 2560, tenths 2 and rest 512; 2 is even, so the result stays "
    // 0.2". 768 gives tenths 7 and rest 512; 7 is odd, so it rounds to " 0.8".
    std::uint64_t tenths = scaled / 1024;
    const std::uint64_t rest = scaled % 1024;
    // A rest above 512 is more than half a tenth and always rounds up; exactly 512 rounds toward
    // the even tenth.
    if (rest > 512 || (rest == 512 && tenths % 2 == 1)) ++tenths;
    const std::string figure = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    // Left-pads to four columns: "0.2" becomes " 0.2", and "12.5" stays as it is.
    return figure.size() >= 4 ? figure : std::string(4 - figure.size(), ' ') + figure;
}

WString DriveRootName(char letter) {
    // Going through unsigned char maps a byte above 0x7F to 0x80–0xFF instead of sign-extending
    // it.
    return WString{static_cast<char16_t>(static_cast<unsigned char>(letter)), u':'};
}

WStringView DriveTypeName(std::uint32_t type) {
    switch (type) {
        case kDriveNoRootDir:
            // Type 1 has no name. DriveLine returns empty before it would ever use this.
            return u"";
        case 2:
            return u"REMOVABLE";
        case kDriveFixed:
            return u"FIXED";
        case 4:
            return u"REMOTE";
        case 5:
            return u"CDROM";
        case 6:
            return u"RAMDISK";
        default:
            return u"UNKNOWN";
    }
}

WString DriveLine(WStringView root, std::uint32_t type, const os::DiskSpace& space) {
    // The empty result lets the caller print every drive's line unconditionally.
    if (type == kDriveNoRootDir) return {};
    WString line = u"[" + WString(root) + u"]        \t[" + WString(DriveTypeName(type)) + u"]";
    if (type == kDriveFixed) {
        // The only place `space` is read.
        const std::uint64_t total = WholeMegabytes(space.total_bytes);
        const std::uint64_t free = WholeMegabytes(space.free_bytes);
        line += u" TotalSpace:" + Widen(MegabyteField(total)) + u"MB(" +
                Widen(GigabyteField(total)) + u"GB) FreeSpace:" + Widen(MegabyteField(free)) +
                u"MB(" + Widen(GigabyteField(free)) + u"GB)";
    }
    return line + u"\r\n";
}

std::string PhysicalAddressText(std::span<const std::uint8_t> address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i != 0) text += '-';
        // High nibble, then low nibble: 0x0C gives "0C".
        text += kHex[address[i] >> 4];
        text += kHex[address[i] & 0x0F];
    }
    return text;
}

std::string AdapterLines(int n, const os::AdapterInfo& adapter) {
    // Shows only the first address, mask and gateway, the only ones Describe copies.
    return "[NIC]      \t[" + std::to_string(n) + "]: " + adapter.description +
           "\r\n           \tIP Address:[" + adapter.ip_address +
           "]\r\n           \tSubnet Mask:[" + adapter.ip_mask +
           "]\r\n           \tDefault Gateway:[" + adapter.gateway + "]\r\n";
}

std::string PhysicalAddressLine(std::span<const std::uint8_t> address) {
    return "           \tPhysical Address:[" + PhysicalAddressText(address) + "]\r\n";
}

}  // namespace vsb
