#!/usr/bin/env bash
# Builds the Windows preset and runs the benchmarks and the full soak under Wine, printing their
# figures: Begin's round trip, start-up to the first prompt against a minimal console program,
# the self-check's time per module, and 200 Begin/Stop cycles with the controller's handles and
# memory. Installs what is missing first; reads no input. Exits non-zero when a run fails; the
# figures themselves are reported, never judged.
#   scripts/bench.sh [SOAK_CYCLES]        (200 when not given)
set -euo pipefail

exec </dev/null

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
cycles="${1:-200}"

"$repo/scripts/install-deps.sh"
nice cmake --preset windows >/dev/null
nice cmake --build --preset windows

build="$repo/build/windows"
bin="$build/bin"
# A prefix of the benchmarks' own: no test's or session's server is in the way of the figures.
export WINEPREFIX="$build/wineprefix-bench"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

# The first use creates the prefix. Then one server stays up for both programs, so that none of
# their runs pays for starting the session.
"$repo/scripts/wine-run" cmd.exe /c exit >/dev/null 2>&1 || true
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT

echo "==== Begin round trip (launcher answers at once)"
"$repo/scripts/wine-run" "$build/bench/roundtrip/bench_begin_roundtrip.exe" 50
echo "==== Self-check module scan"
"$repo/scripts/wine-run" "$bin/bench_module_scan.exe" 20
"$wineserver" -k
"$wineserver" -w

echo "==== Start-up to the first prompt"
python3 "$repo/tests/bench/startup_ratio.py" --runs 20 "$bin/Controller.exe" \
    "$bin/bench_minimal_console.exe"

echo "==== Soak: $cycles Begin/Stop cycles"
python3 "$repo/tests/e2e/soak.py" --cycles "$cycles" "$bin/Controller.exe" "$bin/Launcher.exe" \
    "$bin/e2e_hive_tool.exe" "$bin/e2e_box_program.exe" "$bin/bench_process_probe.exe"
