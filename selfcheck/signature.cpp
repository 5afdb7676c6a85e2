/*
 * Decides how a module file is signed using state kept for the whole process: one cached attempt
 * to load the trust library and one catalog context. ClassifyModuleSignature needs both and tries
 * embedded-signature verification first. Only then does it hash the file, growing the buffer as
 * the hash call asks, and look the hash up in the catalog.
 */
#include "selfcheck/signature.h"

#include "platform/trust.h"

namespace vsb {

namespace {

enum class LoadState { NotTried, Loaded, Unavailable };

// Process-wide, unguarded: only the main thread classifies, during the self-check.
LoadState g_load_state = LoadState::NotTried;
// 0 means none held; unlike the load state, a failed acquisition leaves 0, so each later
// classification tries again.
os::CatalogContext g_catalog_context = 0;

constexpr std::uint32_t kFirstHashSize = 100;

}  // namespace

int LoadWinTrust() {
    if (g_load_state == LoadState::NotTried) {
        g_load_state = os::LoadTrustLibrary() ? LoadState::Loaded : LoadState::Unavailable;
    }
    return g_load_state == LoadState::Loaded ? 1 : 0;
}

std::int32_t VerifyEmbeddedSignature(WStringView path) {
    if (LoadWinTrust() == 0) return kTrustProviderUnknown;
    return os::VerifyTrust(path);
}

int HashFileForCatalog(WStringView path, std::uint32_t& size, std::vector<std::uint8_t>& hash) {
    size = 0;
    hash.clear();
    const auto file = os::OpenFileForRead(path);
    if (!file.valid()) return 0;
    std::uint32_t capacity = kFirstHashSize;
    for (;;) {
        std::vector<std::uint8_t> buffer(capacity);
        const auto call = os::CalcCatalogHash(file, buffer);
        if (call.ok) {
            // Trims to the size the call reports, e.g. 32 of the 100 bytes, so the hash carries no
            // unused zero bytes.
            if (call.size < buffer.size()) buffer.resize(call.size);
            size = static_cast<std::uint32_t>(buffer.size());
            hash = std::move(buffer);
            return 1;
        }
        // A size that is not larger cannot succeed on the next attempt either: stop rather
        // than loop.
        if (call.last_error != os::kErrorInsufficientBuffer || call.size <= capacity) return 0;
        // E.g. 100 bytes fail with a reported 120, so the next pass allocates 120.
        capacity = call.size;
    }
}

int ClassifyModuleSignature(WStringView path) {
    if (LoadWinTrust() == 0) return kSignatureUnavailable;
    if (g_catalog_context == 0) {
        g_catalog_context = os::AcquireCatalogContext();
        if (g_catalog_context == 0) return kSignatureUnavailable;
    }
    if (VerifyEmbeddedSignature(path) >= 0) return kSignatureEmbedded;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> hash;
    if (HashFileForCatalog(path, size, hash) == 0) return kSignatureNone;
    return os::CatalogListsHash(g_catalog_context, hash) ? kSignatureCatalog : kSignatureNone;
}

void ResetSignatureStateForTesting() {
    g_load_state = LoadState::NotTried;
    g_catalog_context = 0;
}

}  // namespace vsb
