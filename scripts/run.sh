#!/usr/bin/env bash
# Installs what is missing, builds the Windows preset and starts Controller.exe under Wine in
# the project's own prefix (build/wineprefix), in this terminal.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
"$repo/scripts/install-deps.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows
exec "$repo/scripts/wine-run" "$repo/build/windows/bin/Controller.exe"
