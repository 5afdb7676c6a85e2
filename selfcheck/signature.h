#pragma once
// How a module file is signed: by an embedded signature that verifies, by an entry for its hash
// in a catalog of the system's catalog database, or not at all. Nothing here prints.
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace vsb {

// Signature classes of ClassifyModuleSignature.
inline constexpr int kSignatureUnavailable = -1;  // trust library or catalog context missing
inline constexpr int kSignatureNone = 0;          // also: the file cannot be opened or hashed
inline constexpr int kSignatureCatalog = 1;
inline constexpr int kSignatureEmbedded = 2;

// What VerifyEmbeddedSignature answers without a trust library (TRUST_E_PROVIDER_UNKNOWN).
inline constexpr std::int32_t kTrustProviderUnknown = static_cast<std::int32_t>(0x800B0001u);

// 1 when WINTRUST.DLL and its six functions are available, else 0. Only the first call of the
// process tries to load the library; later calls answer from what it found.
[[nodiscard]] int LoadWinTrust();

// The trust verification of `path` with no UI and no revocation check: the signed result,
// unchanged (0 or more when an embedded signature verifies). kTrustProviderUnknown when the
// trust library is unavailable.
[[nodiscard]] std::int32_t VerifyEmbeddedSignature(WStringView path);

// Catalog hash of file `path`. Returns 1 with `size` and `hash` set; 0 with `size` 0 and `hash`
// empty when the file cannot be opened or the hash fails. Starts with room for 100 bytes and
// grows to the size the hash function reports when that is too small. Needs LoadWinTrust() == 1.
[[nodiscard]] int HashFileForCatalog(WStringView path, std::uint32_t& size,
                                     std::vector<std::uint8_t>& hash);

// Signature class of file `path`: kSignatureEmbedded when an embedded signature verifies
// (catalogued or not), kSignatureCatalog when only a system catalog lists its hash,
// kSignatureNone otherwise, kSignatureUnavailable when the trust library is unavailable or the
// catalog administration context cannot be acquired (the next call tries again). The context
// is acquired once and kept for the rest of the process.
[[nodiscard]] int ClassifyModuleSignature(WStringView path);

// Tests only: forgets the load state and the catalog context, as in a new process.
void ResetSignatureStateForTesting();

}  // namespace vsb
