#!/usr/bin/env bash
# Builds the register and starts it, with its test peers on loopback when they are built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
preset="${PRESET:-debug}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
bin="build/$preset"

run_dir="${ZELVIK_RUN_DIR:-$PWD/build/run}"
mkdir -p "$run_dir/register"
pids=()
cleanup() { for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM="vnc:size=960x720:addr=127.0.0.1:port=5900"
    echo "No display: the register is served over VNC on 127.0.0.1:5900 (vncviewer 127.0.0.1:5900)."
fi

"$bin/zelvik-pos" --data-dir "$run_dir/register" "$@" &
pids+=($!)
wait "${pids[-1]}"
