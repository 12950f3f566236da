#!/usr/bin/env bash
# Start time and memory of nuvlo-capture, signed in against the local service, on an Xvfb and a
# private session bus of its own (the service's fixed ports: holds the machine's test lock), beside
# flameshot's daemon started the same way on the same display and bus.
#   bash bench/Nuvlo_Capture/program-start-benchmark.sh [starts=5]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
source bench/Nuvlo_Capture/support/compared-programs.sh
install_compared_programs flameshot
cmake --build build --target bench_ProgramStartBenchmark nuvlo-capture webengine-embeds >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
source scripts/lib/services.sh
work=$(mktemp -d /tmp/nuvlo-program-bench.XXXXXX)
trap 'stop_services; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
start_local_service "$top" "$work/service"
start_xvfb
start_session_bus "$work"
build/bench/bench_ProgramStartBenchmark "${1:-5}"
