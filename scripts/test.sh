#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests the presets native, native-asan
# and windows (the Windows tests run under Wine, end-to-end tests included), then runs each fuzz
# target for a short smoke time. Exits non-zero when anything fails.
set -uo pipefail

# Nothing here asks anything: a run without a terminal (CI) reads no input.
exec </dev/null

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
"$repo/scripts/install-deps.sh" || exit 1

failed=()
for preset in native native-asan windows; do
    echo "==== $preset" >&2
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" &&
           ctest --preset "$preset"; }; then
        failed+=("$preset")
    fi
done

# Fuzz smoke runs: each target for a short, bounded time on its checked-in seed corpus.
echo "==== fuzz (smoke)" >&2
if ! "$repo/scripts/fuzz.sh" "${VSB_FUZZ_SECONDS:-20}"; then
    failed+=("fuzz")
fi

if [[ ${#failed[@]} -ne 0 ]]; then
    echo "FAILED presets: ${failed[*]}" >&2
    exit 1
fi
echo "All presets passed." >&2
