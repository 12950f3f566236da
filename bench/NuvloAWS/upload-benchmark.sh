#!/usr/bin/env bash
# Starts the local service on private ports, runs the upload benchmark against it, prints the
# service's peak memory, and stops it.
#   bash bench/NuvloAWS/upload-benchmark.sh [iterations]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
cmake --build build --target bench_UploadBenchmark >/dev/null
work=$(mktemp -d /tmp/nuvlo-bench.XXXXXX)
source scripts/lib/services.sh
trap 'stop_services; rm -rf "$work"' EXIT
# Ports of its own, so a test run elsewhere on the machine is not disturbed.
export NUVLO_SERVICE_WEB_PORT=48441 NUVLO_SERVICE_API_PORT=48442 NUVLO_SERVICE_WS_PORT=48443 \
       NUVLO_SERVICE_RESOURCE_PORT=48444 NUVLO_SERVICE_IDENTITY_PORT=48445
start_local_service "$top" "$work/service"
echo "load: $(uptime)"
echo "curl: $(curl --version | head -1)"
output=$(build/bench/bench_UploadBenchmark "${1:-7}")
pid=$(sed -n 's/.*"pid":\([0-9]*\).*/\1/p' "$work/service/ready.json")
# Everything but the ratios, then the service's memory, then the ratios last.
grep -v '^ratio ' <<<"$output"
echo "local service peak RSS: $(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' "/proc/$pid/status")"
echo "stored objects on disk: $(du -sh "$work/service/objects" | cut -f1)"
grep '^ratio ' <<<"$output"
