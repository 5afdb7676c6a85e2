// Arbitrary standard input through the whole command loop, on a platform where the product is
// installed with a few boxes and a launcher that answers. Whatever the input, the loop ends
// with the exit sequence, every handle is closed and no box hive file is lost.
#include "console/menu.h"
#include "install/layout.h"
#include "platform/fake/fake_platform.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vsb;

namespace {

void SeedInstalledProduct() {
    const WString product = u"SOFTWARE\\VantrelSandbox";
    fake::SetStringValue(os::Root::LocalMachine, product + u"\\Config", u"RestorePath",
                         u"C:\\SandBox", os::kRegExpandSz);
    for (const char16_t* name : {u"ROOT", u"USER", u"MACHINE", u"CONFIG"})
        fake::CreateKey(os::Root::LocalMachine, product + u"\\Registry\\" + name);
    const std::string hive =
        fake::HiveText({}, {u"", u"ROOT", u"USER", u"MACHINE", u"CONFIG"});
    for (const char16_t* box : {u"DefaultBox", u"Other", u"0123456789abcdef"}) {
        fake::CreateKey(os::Root::LocalMachine, product + u"\\SandBox\\" + box);
        fake::AddFile(WString(u"C:\\SandBox\\") + box + u"\\RegHive.hiv", hive);
    }
    fake::AddFile(u"C:\\Program Files\\Vantrel\\Launcher.exe", "MZ");
    fake::OnStartProcess([](const fake::StartedProcess& p) {
        const WString box = p.command_line.substr(1);
        fake::SetDwordValue(os::Root::Users, u"SandBox_" + box + u"\\SYNC", u"StartupInfo",
                            p.command_line.size() % 2);
        return true;
    });
    fake::QueueDialogAnswers({WString(u"C:\\app.exe"), std::nullopt, WString(u"C:\\b.exe")});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake::Reset();
    SeedInstalledProduct();
    fake::FeedRawInput(fuzz::Utf16(data, size));
    RunCommandLoop();
    VSB_FUZZ_CHECK(fake::ExitCode() == 0);
    VSB_FUZZ_CHECK(fake::OpenHandleCount() == 0);
    const WString out = fake::OutputText();
    VSB_FUZZ_CHECK(out.ends_with(u"\r\n\t\t[NOTIFY] Exiting process...Please wait for a moment...\r\n"));
    // A box hive file is replaced only by a save, never removed outright while installed.
    if (IsInstalled() && ReadRestoreRoot() == u"C:\\SandBox") {
        for (const char16_t* box : {u"DefaultBox", u"Other"}) {
            const WString hive = WString(u"C:\\SandBox\\") + box + u"\\RegHive.hiv";
            VSB_FUZZ_CHECK(fake::FileExists(hive) || fake::MountedHives().count(
                                                         WString(u"SandBox_") + box));
        }
    }
    return 0;
}
