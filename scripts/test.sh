#!/usr/bin/env bash
# Set-up, configure, build and run the whole suite; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
preset="${PRESET:-debug}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j "${JOBS:-$(nproc)}"
