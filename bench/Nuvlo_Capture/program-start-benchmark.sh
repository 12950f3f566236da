#!/usr/bin/env bash
# Start time to the tray icon and idle memory of nuvlo-capture, signed in against the local
# service, beside flameshot's daemon started the same way, run by run, on an Xvfb and a private
# session bus of their own (the service's fixed ports: holds the machine's test lock). The sign-in
# is kept in the keyring first, by a process of its own; the timing process maps no Qt.
#   bash bench/Nuvlo_Capture/program-start-benchmark.sh [starts=9]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
source bench/Nuvlo_Capture/support/compared-programs.sh
install_compared_programs flameshot
cmake --build build -j 2 --target bench_ProgramStartBenchmark bench_SignInKeeper nuvlo-capture webengine-embeds >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
source scripts/lib/services.sh
work=$(mktemp -d /tmp/nuvlo-program-bench.XXXXXX)
trap 'stop_services; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
start_local_service "$top" "$work/service"
source bench/Nuvlo_Capture/support/bench-display.sh
start_bench_xvfb -screen 0 1920x1080x24
start_session_bus "$work"
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; display $DISPLAY"
build/bench/bench_SignInKeeper
build/bench/bench_ProgramStartBenchmark build/src/Nuvlo_Capture/nuvlo-capture "${1:-9}"
