#!/usr/bin/env bash
# Installs what is missing, builds the default preset and runs every test suite.
# Usage: scripts/test.sh [preset]   (default: "default"; "asan" for the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/install-deps.sh
# Under CI (CI set, as .ci/run does) a warning in our code fails the build.
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
cmake --preset "$preset" -DPV_WERROR="$werror" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" --timeout 600
