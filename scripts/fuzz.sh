#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds (default 60) on a
# scratch corpus seeded from tests/fuzz/corpus/<target>. Any crash, hang, leak or sanitizer
# report fails the run. Prints executions and corpus size per target.
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work="$top/build/fuzz/work"
status=0
for seed in tests/fuzz/corpus/*/; do
  target=$(basename "$seed")
  exe="build/fuzz/${target}_fuzz"
  [ -x "$exe" ] || { echo "missing fuzz target $exe"; status=1; continue; }
  mkdir -p "$work/$target" "$work/artifacts"
  log="$work/$target.log"
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target-" "$work/$target" "$seed" >"$log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    corpus=$(find "$work/$target" -type f | wc -l)
    echo "fuzz $target: ${runs:-?} executions in ${seconds}s, corpus $corpus files: ok"
  else
    echo "fuzz $target: FAILED"; tail -n 40 "$log"; status=1
  fi
done
exit $status
