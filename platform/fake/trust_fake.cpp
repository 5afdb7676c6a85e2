/*
 * Fakes the trust and catalog calls over a private state cleared by ResetTrustFake. Tests register
 * signature facts per file and read back call counters and the buffer sizes offered. A handle from
 * OpenFileForRead feeds CalcCatalogHash, whose bytes come from the folded path. CatalogListsHash
 * rebuilds that hash for each catalogued file to find a match, and only contexts from
 * AcquireCatalogContext take part. FailCatalogContext makes a set number of acquisitions fail in
 * turn.
 */
#include <set>

#include "platform/fake/fake_selfcheck.h"
#include "platform/fake/fake_state.h"
#include "platform/trust.h"

namespace vsb::fake {

namespace {

struct TrustState {
    bool available = true;
    int loads = 0;
    int context_failures = 0;
    int acquisitions = 0;
    // Lookups check membership here; contexts are never removed.
    std::set<os::CatalogContext> contexts;    // handed out so far
    std::map<WString, Signature> signatures;  // by folded path
    std::vector<std::uint32_t> hash_capacities;
    int lookups = 0;
};

TrustState& Trust() {
    static TrustState state;
    return state;
}

// An unregistered path gets a default-built Signature.
Signature SignatureOf(WStringView path) {
    const auto it = Trust().signatures.find(detail::Fold(path));
    return it == Trust().signatures.end() ? Signature{} : it->second;
}

// A hash that differs from file to file, so that a lookup can tell which file it came from.
std::vector<std::uint8_t> HashOf(WStringView path, std::uint32_t size) {
    // Each folded character is mixed into a 32-bit value, and each byte is then the top 8 bits of
    // a linear congruential step.
    std::uint32_t h = 2166136261u;
    for (char16_t c : detail::Fold(path)) h = (h ^ c) * 16777619u;
    std::vector<std::uint8_t> hash(size);
    for (auto& byte : hash) {
        h = h * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(h >> 24);
    }
    return hash;
}

}  // namespace

void detail::ResetTrustFake() {
    Trust() = TrustState{};
}

void SetTrustLibraryAvailable(bool available) {
    Trust().available = available;
}
int TrustLibraryLoads() {
    return Trust().loads;
}
void FailCatalogContext(int times) {
    Trust().context_failures = times;
}
int CatalogContextAcquisitions() {
    return Trust().acquisitions;
}
void SetSignature(WStringView path, Signature signature) {
    Trust().signatures[detail::Fold(path)] = signature;
}
const std::vector<std::uint32_t>& HashCapacities() {
    return Trust().hash_capacities;
}
int CatalogLookups() {
    return Trust().lookups;
}

}  // namespace vsb::fake

namespace vsb::os {

using namespace vsb::fake;
using vsb::fake::detail::Fails;
using vsb::fake::detail::Narrow;
using vsb::fake::detail::S;

bool LoadTrustLibrary() {
    // Counted before the failure check, so failed loads show up in TrustLibraryLoads too.
    ++Trust().loads;
    if (Fails("LoadTrustLibrary")) return false;
    return Trust().available;
}

CatalogContext AcquireCatalogContext() {
    auto& t = Trust();
    ++t.acquisitions;
    if (Fails("AcquireCatalogContext")) return 0;
    // A countdown: after FailCatalogContext(2) the first two acquisitions return 0 and the third
    // gets a handle.
    if (t.context_failures > 0) {
        --t.context_failures;
        return 0;
    }
    const CatalogContext context = detail::NewHandle();
    t.contexts.insert(context);
    return context;
}

std::int32_t VerifyTrust(WStringView path) {
    if (Fails("VerifyTrust " + Narrow(path))) return kTrustNoSignature;
    // Only an existing file reaches its embedded signature result.
    if (!fake::FileExists(path)) return kFileNotFoundResult;
    return SignatureOf(path).embedded;
}

void FileTraits::Close(RawHandle h) noexcept {
    S().open_files.erase(h);
}

FileHandle OpenFileForRead(WStringView path) {
    if (Fails("OpenFileForRead " + Narrow(path)) || !fake::FileExists(path)) return {};
    const auto h = detail::NewHandle();
    S().open_files[h] = WString(path);
    return FileHandle(h);
}

// Follows the sized-call pattern. A buffer smaller than hash_bytes returns the needed size with
// kErrorInsufficientBuffer: 0 bytes offered with a 20-byte hash gives {false, 20, ...}. Every
// capacity offered is recorded first.
HashCall CalcCatalogHash(const FileHandle& file, std::span<std::uint8_t> buffer) {
    constexpr std::uint32_t kErrorInvalidHandle = 6;
    const auto capacity = static_cast<std::uint32_t>(buffer.size());
    Trust().hash_capacities.push_back(capacity);
    const auto it = S().open_files.find(file.get());
    if (Fails("CalcCatalogHash " + std::to_string(capacity)) || it == S().open_files.end()) {
        return {false, capacity, kErrorInvalidHandle};
    }
    const Signature facts = SignatureOf(it->second);
    // A registered hash error takes precedence over the size check.
    if (facts.hash_error != 0) return {false, capacity, facts.hash_error};
    if (capacity < facts.hash_bytes) return {false, facts.hash_bytes, kErrorInsufficientBuffer};
    const auto hash = HashOf(it->second, facts.hash_bytes);
    // Only hash_bytes bytes are written at the start of the buffer; any rest is left untouched.
    std::copy(hash.begin(), hash.end(), buffer.begin());
    return {true, facts.hash_bytes, 0};
}

bool CatalogListsHash(CatalogContext context, std::span<const std::uint8_t> hash) {
    auto& t = Trust();
    ++t.lookups;
    if (Fails("CatalogListsHash " + std::to_string(hash.size()))) return false;
    // Only a context the catalog administration handed out can look anything up.
    if (t.contexts.count(context) == 0) return false;
    for (const auto& [folded, facts] : t.signatures) {
        if (!facts.catalogued) continue;
        const auto expected = HashOf(folded, facts.hash_bytes);
        // The four-iterator equal requires equal lengths, so a prefix of a catalogued hash does
        // not match.
        if (std::equal(hash.begin(), hash.end(), expected.begin(), expected.end())) return true;
    }
    return false;
}

}  // namespace vsb::os
