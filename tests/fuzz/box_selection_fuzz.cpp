// Arbitrary box names in the registry and an arbitrary answer through the list and the
// selection: the action only ever receives a stored name of at most 16 units, at most once,
// and exactly the box the answer asks for.
#include "boxes/box_list.h"
#include "install/layout.h"
#include "platform/fake/fake_platform.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vsb;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake::Reset();
    const WString text = fuzz::Utf16(data, size);
    // Lines: the answer first, then one box name per line.
    std::vector<WString> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto lf = text.find(u'\n', start);
        lines.push_back(text.substr(start, lf == WString::npos ? WString::npos : lf - start));
        if (lf == WString::npos) break;
        start = lf + 1;
    }
    const WString answer = lines.front();
    const WString sandbox = u"SOFTWARE\\VantrelSandbox\\SandBox";
    fake::CreateKey(os::Root::LocalMachine, sandbox);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const WString& name = lines[i];
        // Registry key names hold no backslash and are not empty.
        if (name.empty() || name.find(u'\\') != WString::npos || name.size() > 255) continue;
        fake::CreateKey(os::Root::LocalMachine, sandbox + u"\\" + name);
    }
    const std::vector<WString> stored = fake::Subkeys(os::Root::LocalMachine, sandbox);

    VSB_FUZZ_CHECK(ListBoxes(BoxCommand::Begin) == 0);
    std::vector<WString> acted;
    const int result = SelectBox(answer, [&](WStringView box) {
        acted.emplace_back(box);
        VSB_FUZZ_CHECK(box.size() <= kMaxBoxName);
        VSB_FUZZ_CHECK(std::find(stored.begin(), stored.end(), WString(box)) != stored.end());
        return 0;
    });
    VSB_FUZZ_CHECK(acted.size() <= 1);
    VSB_FUZZ_CHECK((result == 0) == (acted.size() == 1));
    if (acted.size() == 1) {
        const BoxAnswer parsed = ParseBoxAnswer(answer);
        const auto position = std::find(stored.begin(), stored.end(), acted[0]) - stored.begin() + 1;
        VSB_FUZZ_CHECK(AnswerSelects(parsed, static_cast<std::uint32_t>(position), acted[0]));
        // Nothing past a name that does not fit the enumeration is ever reached.
        for (long i = 0; i + 1 < position; ++i) VSB_FUZZ_CHECK(stored[i].size() <= kMaxBoxName);
    }
    VSB_FUZZ_CHECK(fake::OpenHandleCount() == 0);
    return 0;
}
