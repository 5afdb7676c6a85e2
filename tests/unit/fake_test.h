#pragma once
// Fixture and helpers shared by the unit tests: every test starts on a fresh in-memory platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace vsb::testing {

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

// Everything printed so far, narrowed for readable comparisons.
inline std::string Out() { return NarrowAscii(fake::OutputText()); }

// Each print as (text, attribute).
inline std::vector<std::pair<std::string, int>> Prints() {
    std::vector<std::pair<std::string, int>> prints;
    for (const auto& p : fake::Output()) prints.emplace_back(NarrowAscii(p.text), p.attribute);
    return prints;
}

// Attribute of the first print whose text contains `needle`; -1 when none does.
inline int AttributeOf(const std::string& needle) {
    for (const auto& [text, attribute] : Prints()) {
        if (text.find(needle) != std::string::npos) return attribute;
    }
    return -1;
}

inline std::size_t Count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++n;
    return n;
}

}  // namespace vsb::testing
