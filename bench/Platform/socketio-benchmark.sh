#!/usr/bin/env bash
# Starts the local service on private ports (its message limit raised to carry 1 MiB messages),
# runs the Socket.IO round-trip benchmark against it, prints the service's peak memory, and stops it.
#   bash bench/Platform/socketio-benchmark.sh
# NUVLO_BENCH_ROUNDS / NUVLO_BENCH_SCALE / NUVLO_BENCH_SEED pass through to the benchmark.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
cmake --build build --target bench_SocketIORoundTrip >/dev/null
work=$(mktemp -d /tmp/nuvlo-bench.XXXXXX)
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT
# Ports of its own, so a test run elsewhere on the machine is not disturbed.
export NUVLO_SERVICE_WEB_PORT=48451 NUVLO_SERVICE_API_PORT=48452 NUVLO_SERVICE_WS_PORT=48453 \
       NUVLO_SERVICE_RESOURCE_PORT=48454 NUVLO_SERVICE_IDENTITY_PORT=48455
export NUVLO_AGENT_MAX_PAYLOAD=$((2 * 1024 * 1024))
start_local_service "$top" "$work/service"
echo "load: $(uptime)"
output=$(build/bench/bench_SocketIORoundTrip)
pid=$(sed -n 's/.*"pid":\([0-9]*\).*/\1/p' "$work/service/ready.json")
# Everything but the ratios, then the service's memory, then the ratios last.
grep -v '^ratio ' <<<"$output"
echo "local service peak RSS: $(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' "/proc/$pid/status")"
grep '^ratio ' <<<"$output"
