/*
 * Tests how a module's signature is classed. A verified embedded signature gives 2. Otherwise a
 * file hash that a catalog lists gives 1, anything else gives 0, and -1 means the trust library or
 * catalog context could not be had. The library load and catalog context are kept between calls,
 * so ResetSignatureStateForTesting runs in SetUp and again with fake::Reset in each looping case.
 * The fake records hash buffer sizes, catalog lookups, loads and open handles, and the tests
 * assert on these.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_selfcheck.h"
#include "selfcheck/signature.h"
#include "tests/unit/fake_test.h"

namespace vsb {
namespace {

constexpr const char16_t* kFile = u"C:\\Windows\\system32\\module.dll";

class SignatureTest : public testing::FakeTest {
  protected:
    // Without this reset, a library loaded or refused in an earlier test would carry into this
    // one.
    void SetUp() override {
        FakeTest::SetUp();
        ResetSignatureStateForTesting();
    }
};

// The facts give the trust result, whether a catalog lists the file, the hash size and a hash
// error. hash_capacities shows the embedded path never hashes. The catalog path first hashes into
// 100 bytes and retries once at the reported size when that is larger, for example 132.
TEST_F(SignatureTest, ClassifiesByEmbeddedSignatureThenCatalog) {
    struct Case {
        const char* name;
        bool exists;
        fake::Signature facts;
        int expected;
        std::vector<std::uint32_t> hash_capacities;
    } const cases[] = {
        {"embedded and catalogued", true, {0, true, 20, 0}, 2, {}},
        {"embedded only", true, {0, false, 20, 0}, 2, {}},
        // Any result that is not negative counts as a verified embedded signature.
        {"embedded, positive result", true, {1, false, 20, 0}, 2, {}},
        {"catalogued only", true, {fake::kTrustNoSignature, true, 20, 0}, 1, {100}},
        {"catalogued, hash of exactly 100 bytes",
         true,
         {fake::kTrustNoSignature, true, 100, 0},
         1,
         {100}},
        {"catalogued, hash longer than 100 bytes",
         true,
         {fake::kTrustNoSignature, true, 132, 0},
         1,
         {100, 132}},
        {"neither", true, {fake::kTrustNoSignature, false, 20, 0}, 0, {100}},
        {"hash fails", true, {fake::kTrustNoSignature, true, 20, 5}, 0, {100}},
        {"no such file", false, {fake::kTrustNoSignature, true, 20, 0}, 0, {}},
    };
    for (const auto& c : cases) {
        fake::Reset();
        ResetSignatureStateForTesting();
        if (c.exists) fake::AddFile(kFile, "MZ");
        fake::SetSignature(kFile, c.facts);
        EXPECT_EQ(ClassifyModuleSignature(kFile), c.expected) << c.name;
        // A missing file gives 0 without any hash attempt.
        EXPECT_EQ(fake::HashCapacities(), c.hash_capacities) << c.name;
        EXPECT_EQ(fake::OpenHandleCount(), 0) << c.name;
    }
}

// b.dll has no facts of its own, so its hash is not listed and it gives 0 while a.dll gives 1.
// Both still make a catalog lookup.
TEST_F(SignatureTest, OnlyAHashThatACatalogListsPasses) {
    // Two files with hashes of the same size: the lookup must use this file's hash.
    fake::AddFile(u"C:\\a.dll", "MZ");
    fake::AddFile(u"C:\\b.dll", "MZ");
    fake::SetSignature(u"C:\\a.dll", {fake::kTrustNoSignature, true, 20, 0});
    EXPECT_EQ(ClassifyModuleSignature(u"C:\\b.dll"), 0);
    EXPECT_EQ(ClassifyModuleSignature(u"C:\\a.dll"), 1);
    EXPECT_EQ(fake::CatalogLookups(), 2);
}

// The library is tried once whether it is absent or its load fails. After that every call returns
// -1 without loading again, even for a file that does not exist. No catalog context is taken and
// no hash is made.
TEST_F(SignatureTest, UnavailableLibraryIsNeverLoadedAgain) {
    for (const char* how : {"library missing", "load fails"}) {
        fake::Reset();
        ResetSignatureStateForTesting();
        fake::AddFile(kFile, "MZ");
        fake::SetSignature(kFile, {0, true, 20, 0});
        if (std::string(how) == "load fails")
            fake::FailOperations("LoadTrustLibrary");
        else
            fake::SetTrustLibraryAvailable(false);
        EXPECT_EQ(ClassifyModuleSignature(kFile), -1) << how;
        EXPECT_EQ(ClassifyModuleSignature(u"C:\\missing.dll"), -1) << how;
        EXPECT_EQ(LoadWinTrust(), 0) << how;
        EXPECT_EQ(fake::TrustLibraryLoads(), 1) << how;
        EXPECT_EQ(fake::CatalogContextAcquisitions(), 0) << how;
        EXPECT_TRUE(fake::HashCapacities().empty()) << how;
    }
}

// Repeated LoadWinTrust calls load once. A file without signature facts then classes as 0.
TEST_F(SignatureTest, AvailableLibraryIsLoadedOnce) {
    EXPECT_EQ(LoadWinTrust(), 1);
    EXPECT_EQ(LoadWinTrust(), 1);
    fake::AddFile(kFile, "MZ");
    EXPECT_EQ(ClassifyModuleSignature(kFile), 0);
    EXPECT_EQ(fake::TrustLibraryLoads(), 1);
}

// The first catalog context request fails and gives -1 before any hashing. The next call acquires
// a context and keeps it for the third, so there are two acquisitions in all.
TEST_F(SignatureTest, CatalogContextIsRetriedAfterAFailureThenKept) {
    fake::AddFile(kFile, "MZ");
    fake::SetSignature(kFile, {fake::kTrustNoSignature, true, 20, 0});
    fake::FailCatalogContext(1);
    EXPECT_EQ(ClassifyModuleSignature(kFile), -1);
    EXPECT_TRUE(fake::HashCapacities().empty());
    EXPECT_EQ(ClassifyModuleSignature(kFile), 1);
    EXPECT_EQ(ClassifyModuleSignature(kFile), 1);
    EXPECT_EQ(fake::CatalogContextAcquisitions(), 2);
}

TEST_F(SignatureTest, HashReportsItsSizeAndBytesOrNothing) {
    fake::AddFile(kFile, "MZ");
    fake::SetSignature(kFile, {fake::kTrustNoSignature, false, 132, 0});
    // The library is loaded before HashFileForCatalog is called directly.
    ASSERT_EQ(LoadWinTrust(), 1);
    std::uint32_t size = 0;
    std::vector<std::uint8_t> hash;
    // A 132-byte hash is larger than the first 100-byte buffer, yet both the reported size and the
    // bytes come back whole.
    EXPECT_EQ(HashFileForCatalog(kFile, size, hash), 1);
    EXPECT_EQ(size, 132u);
    EXPECT_EQ(hash.size(), 132u);
    EXPECT_EQ(fake::OpenHandleCount(), 0);

    // Failure resets the outputs: a missing file, a failing hash, and a hash that asks for
    // more room without naming a larger size, which must not loop.
    fake::SetSignature(u"C:\\denied.dll", {fake::kTrustNoSignature, false, 20, 5});
    fake::SetSignature(u"C:\\stuck.dll", {fake::kTrustNoSignature, false, 20, 122});
    fake::AddFile(u"C:\\denied.dll", "MZ");
    fake::AddFile(u"C:\\stuck.dll", "MZ");
    for (const char16_t* path : {u"C:\\missing.dll", u"C:\\denied.dll", u"C:\\stuck.dll"}) {
        // The outputs are preloaded with other values to prove a failure clears them.
        size = 7;
        hash.assign(3, 1);
        EXPECT_EQ(HashFileForCatalog(path, size, hash), 0) << NarrowAscii(path);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(hash.empty());
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

}  // namespace
}  // namespace vsb
