#!/usr/bin/env bash
# Times the capture against maim (freezing the screen) and flameshot (trigger to overlay) on a
# 3840x2160 Xvfb screen of its own, and measures the capture's peak memory.
#   bash bench/Nuvlo_Capture/capture-benchmark.sh [runs=15]
# maim and flameshot are only programs to compare against: installed here when missing, never
# listed among the project's packages.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
runs="${1:-15}"

source bench/Nuvlo_Capture/support/compared-programs.sh
install_compared_programs maim flameshot
cmake --build build --target bench_CaptureFreezeBenchmark bench_CaptureOverlayBenchmark bench_CaptureMemoryBenchmark >/dev/null

work=$(mktemp -d /tmp/nuvlo-capture-bench.XXXXXX)
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT

# A display well away from those the tests take (:91 to :120), so a test run is not disturbed.
needs_program Xvfb "the capture benchmarks"
DISPLAY=
for display in $(seq 140 180); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 3840x2160x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    wait_for 50 $! "Xvfb on :$display" test -e "/tmp/.X11-unix/X$display"
    DISPLAY=":$display"
    break
done
[[ -n "$DISPLAY" ]] || { echo "no free display between :140 and :180" >&2; exit 1; }
export DISPLAY QT_QPA_PLATFORM=xcb
# flameshot's settings and everything else the programs keep stay in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# `flameshot gui` reaches its daemon over the session bus: a private one.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$work/bus")
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS
NUVLO_STARTED_PIDS+=("$(sed -n 2p <<<"$bus")")
start_flameshot_daemon "$work/flameshot.log"

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; display $DISPLAY"
build/bench/bench_CaptureFreezeBenchmark "$runs"
echo
build/bench/bench_CaptureOverlayBenchmark "$runs"
echo
build/bench/bench_CaptureMemoryBenchmark
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
