#!/usr/bin/env bash
# Starts the local service on private ports, runs the upload benchmark against it and stops it.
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
build/bench/bench_UploadBenchmark "${1:-15}"
