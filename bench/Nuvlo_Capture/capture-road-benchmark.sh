#!/usr/bin/env bash
# The capture road of the real program, signed in against the local service, on an Xvfb and a
# private session bus of its own (the service's fixed ports: holds the machine's test lock):
# Enter to notification for a full screen of text with its parts, then memory over a day of
# captures (50 of them, a 65 s rest that passes the idle release, one capture that reloads; about
# five minutes).
#   bash bench/Nuvlo_Capture/capture-road-benchmark.sh [captures=9] [day-captures=50, 0: none]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
cmake --build build --target bench_TextCaptureBenchmark bench_CaptureDayMemoryBenchmark nuvlo-capture webengine-embeds >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
source scripts/lib/services.sh
work=$(mktemp -d /tmp/nuvlo-capture-road-bench.XXXXXX)
trap 'stop_services; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
start_local_service "$top" "$work/service"
start_xvfb
start_session_bus "$work"
export QT_QPA_PLATFORM=xcb
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
build/bench/bench_TextCaptureBenchmark "${1:-9}"
if [[ "${2:-50}" != 0 ]]; then
    echo
    build/bench/bench_CaptureDayMemoryBenchmark "${2:-50}"
fi
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
