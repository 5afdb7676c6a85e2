#include "install/install.h"

#include "console/input.h"
#include "console/print.h"
#include "install/layout.h"
#include "install/layout_check.h"
#include "selfcheck/self_check.h"

namespace vsb {

namespace {

void PrintMissing(const std::vector<WString>& missing) {
    PrintColorW(u"\r\nInstallation failed! These parts of the layout are missing:\r\n", kBrightRed);
    for (const auto& item : missing) PrintColorW(u"\t" + item + u"\r\n", kBrightRed);
    PrintPlain(u"\r\n");
}

}  // namespace

int CmdInstall() {
    PrintColorW(u"\r\n[NOTIFY] Do you want to INSTALL SandBox into computer?(Y/N)\r\n",
                kBrightWhite);
    if (!IsYes(ReadLine())) return 0;
    if (IsInstalled() == 1) {
        PrintColorW(
            u"\r\n[NOTIFY] SandBox already installed on this computer! Please REMOVE it "
            u"before installation.\r\n\r\n",
            kBrightRed);
        Pause();
        return -1;
    }
    if (SelfCheck() < 0) {
        PrintColorW(u"SandBox initialize failed!\r\n", kBrightRed);
        PrintColorW(
            u"\r\n[NOTIFY] Do you STILL want to INSTALL SandBox into computer? SandBox may "
            u"not work well in this system.(Y/N)\r\n",
            kBrightWhite);
        // Read afresh: an input that ends here is a no, never the first answer again.
        if (!IsYes(ReadLine())) return -1;
    }
    InstallSandbox();
    // The steps pass over their failures, so success is judged on what stands afterwards.
    const auto missing = MissingLayoutItems(kDefaultBox);
    if (missing.empty()) {
        PrintColorW(u"\r\nInstallation complete successfully!\r\n\r\n", kBrightGreen);
    } else {
        PrintMissing(missing);
    }
    Pause();
    return missing.empty() ? 0 : -1;
}

int InstallSandbox() {
    // Registry keys come before the box: the box hive file is saved from them.
    CreateProductKey();
    CreateConfigKeys();
    CreateRegistryKeys();
    CloneSystemDlls();
    CreateBox(kDefaultBox);
    return 0;
}

}  // namespace vsb
