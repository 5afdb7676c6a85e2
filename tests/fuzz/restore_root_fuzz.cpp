// Arbitrary RestorePath data of any type and size through the restore root reading and the
// path rules built on it.
#include "install/layout.h"
#include "platform/fake/fake_platform.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vsb;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake::Reset();
    if (size == 0) return 0;
    const std::uint32_t type = data[0] % 12;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    fake::SetValue(os::Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config", u"RestorePath",
                   type, bytes);
    const WString root = ReadRestoreRoot();
    VSB_FUZZ_CHECK(root.size() <= kMaxPath);
    VSB_FUZZ_CHECK(root.find(u'\0') == WString::npos);
    VSB_FUZZ_CHECK(fake::OpenHandleCount() == 0);

    // The box name is the data read back as text, cut to what the enumeration can deliver.
    const WString box = fuzz::Utf16(data + 1, size - 1).substr(0, kMaxBoxName);
    for (const auto& path : {BoxDirectory(root, box), BoxHiveFile(root, box),
                             UpdateHiveFile(root, box)}) {
        if (path) VSB_FUZZ_CHECK(path->size() <= kMaxPath);
    }
    if (IsSafeRestoreRoot(root)) {
        VSB_FUZZ_CHECK(root.size() >= 4 && root[1] == u':' && root[2] == u'\\');
        // No component may climb out of the drive root.
        const WString tail = root + u"\\";
        VSB_FUZZ_CHECK(tail.find(u"\\..\\") == WString::npos);
        VSB_FUZZ_CHECK(tail.find(u"\\.\\") == WString::npos);
    }
    if (IsPlainBoxName(box)) {
        VSB_FUZZ_CHECK(box.find(u'\\') == WString::npos && box.find(u'/') == WString::npos);
        VSB_FUZZ_CHECK(box != u"." && box != u"..");
    }
    for (const auto& key : {BoxKeyPath(box), SyncKeyPath(box)}) {
        if (key) VSB_FUZZ_CHECK(key->size() <= kMaxKeyPath);
    }
    return 0;
}
