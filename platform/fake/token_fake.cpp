/*
 * Fakes privilege handling: tests set which privileges the token holds, and EnablePrivilege moves
 * a held name into the enabled set that the registry fake checks, with names compared folded.
 */
#include "platform/fake/fake_state.h"
#include "platform/token.h"

namespace vsb::fake {

using namespace detail;

void SetHeldPrivileges(std::set<WString> names) {
    // The held set is replaced, not extended.
    S().held.clear();
    for (const auto& n : names) S().held.insert(Fold(n));
}

bool PrivilegeEnabled(WStringView name) { return S().enabled.count(Fold(name)) != 0; }

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake::detail;

bool EnablePrivilege(WStringView name) {
    if (Fails("EnablePrivilege " + Narrow(name))) return false;
    if (!S().held.count(Fold(name))) return false;  // ERROR_NOT_ALL_ASSIGNED
    S().enabled.insert(Fold(name));
    return true;
}

}  // namespace vsb::os
