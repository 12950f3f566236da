#!/usr/bin/env bash
# Times the capture against maim and xwd (freezing the screen) and flameshot (trigger to overlay)
# on a 3840x2160 Xvfb screen of its own, measures the capture's peak memory, then times trigger to
# overlay on two 1920x1080 screens. The overlay runs drive nuvlo-capture signed in against the
# local service (its fixed ports: holds the machine's test lock).
#   bash bench/Nuvlo_Capture/capture-benchmark.sh [runs=15]
# maim, xwd and flameshot are only programs to compare against: installed here when missing, never
# listed among the project's packages.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
runs="${1:-15}"

source bench/Nuvlo_Capture/support/compared-programs.sh
install_compared_programs maim flameshot xwd:x11-apps
cmake --build build --target bench_CaptureFreezeBenchmark bench_CaptureOverlayBenchmark bench_CaptureMemoryBenchmark nuvlo-capture >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
work=$(mktemp -d /tmp/nuvlo-capture-bench.XXXXXX)
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT

source bench/Nuvlo_Capture/support/bench-display.sh
start_bench_xvfb -screen 0 3840x2160x24
export QT_QPA_PLATFORM=xcb
# flameshot's settings and everything else the programs keep stay in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# `flameshot gui` reaches its daemon over the session bus: a private one, with the keyring that
# keeps our sign-in.
start_local_service "$top" "$work/service"
start_session_bus "$work/session"
start_flameshot_daemon "$work/flameshot.log"

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; display $DISPLAY"
build/bench/bench_CaptureFreezeBenchmark "$runs"
echo
build/bench/bench_CaptureOverlayBenchmark "$runs"
echo
build/bench/bench_CaptureMemoryBenchmark
echo

# Two monitors of 1920x1080 (two X screens), ours alone: its target is absolute.
start_bench_xvfb -screen 0 1920x1080x24 -screen 1 1920x1080x24
build/bench/bench_CaptureOverlayBenchmark "$runs" --ours-only
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
