#include "console/print.h"

#include "platform/console.h"

namespace vsb {

namespace {

template <class Write>
void WithAttribute(std::uint16_t attribute, Write write) {
    const auto saved = os::GetTextAttribute();
    os::SetTextAttribute(attribute);
    write();
    // Not a console: there was no attribute to restore, and setting one had no effect.
    if (saved) os::SetTextAttribute(*saved);
}

}  // namespace

void PrintColorW(WStringView text, std::uint16_t attribute) {
    WithAttribute(attribute, [&] { os::WriteWide(text); });
}

void PrintColorA(std::string_view text, std::uint16_t attribute) {
    WithAttribute(attribute, [&] { os::WriteNarrow(text); });
}

void PrintPlain(WStringView text) { os::WriteWide(text); }

}  // namespace vsb
