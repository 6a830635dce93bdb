#!/usr/bin/env bash
# Builds the fuzz preset's targets and runs each on its seed corpus for SECONDS (default 30).
# New inputs go to a scratch folder; the corpus in the repo stays small. Crashes are kept in
# build/fuzz/crashes and fail the run.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
targets=(machine_list store_files kept_files cookies_forms gltf_loader json_replies scene_files)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p build/fuzz/crashes
for t in "${targets[@]}"; do
  scratch="build/fuzz/corpus-$t"
  mkdir -p "$scratch"
  echo "fuzz: $t for $seconds s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/crashes/$t-" "$scratch" "fuzz/corpus/$t" 2>&1 | grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)" || true
  if ls build/fuzz/crashes/"$t"-* >/dev/null 2>&1; then
    echo "fuzz: $t found a failing input (build/fuzz/crashes)"
    exit 1
  fi
done
echo "fuzz: every target ran its time without a failing input"
