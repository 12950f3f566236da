#!/usr/bin/env bash
# Hotkey to overlay painted after every way a capture can come (the first after the start, after a
# cancelled, copied or sent capture, after the idle release), against `flameshot gui`, on one
# 1920x1080 and then one 3840x2160 Xvfb of its own; nuvlo-capture signed in against the local
# service (its fixed ports: holds the machine's test lock). About 2 minutes a run at each size.
#   [SIZES="1920x1080 3840x2160"] bash bench/Nuvlo_Capture/overlay-readiness-benchmark.sh [runs=5] [--no-idle]
# flameshot is only a program to compare against: installed here when missing, never listed
# among the project's packages.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"

source bench/Nuvlo_Capture/support/compared-programs.sh
install_compared_programs flameshot xdotool
cmake --build build --target bench_CaptureOverlayReadinessBenchmark nuvlo-capture >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
work=$(mktemp -d /tmp/nuvlo-readiness-bench.XXXXXX)
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT
source bench/Nuvlo_Capture/support/bench-display.sh
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
start_local_service "$top" "$work/service"

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors ($(uptime))"
for size in ${SIZES:-1920x1080 3840x2160}; do
    start_bench_xvfb -screen 0 "${size}x24"
    # A session bus per screen: flameshot's daemon belongs to the display it started on.
    start_session_bus "$work/session-$size"
    # A folder of its own per daemon: its single-instance lock lives there.
    mkdir -p "$work/flameshot-$size"
    start_flameshot_daemon "$work/flameshot-$size/daemon.log"
    build/bench/bench_CaptureOverlayReadinessBenchmark "$@"
    echo
done
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg) ($(uptime))"
