#!/usr/bin/env bash
# Times the capture on Wayland (trigger to both overlays painted) beside grim reading the same
# outputs, in the tests' headless sway session (two outputs of different sizes).
#   bash bench/PlatformGui/wayland-capture-benchmark.sh [runs=15]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
runs="${1:-15}"
cmake --build build --target bench_WaylandCaptureBenchmark >/dev/null

work=$(mktemp -d /tmp/nuvlo-wayland-bench.XXXXXX)
chmod 711 "$work"
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT
start_sway "$work/wayland"
run_in_wayland env QT_QPA_PLATFORM=wayland build/bench/bench_WaylandCaptureBenchmark "$runs"
