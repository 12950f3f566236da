# Sourced by the benchmark scripts that need an X server of their own. Needs scripts/lib/services.sh
# (wait_for, NUVLO_STARTED_PIDS) and $work.

# start_bench_xvfb <screen arguments...>: an Xvfb on a display well away from those the tests take
# (:91 to :120), so a test run is not disturbed; exports DISPLAY.
start_bench_xvfb() {
    needs_program Xvfb "the benchmarks" || return 1
    start_xvfb_on_free_display 140 180 "$work/xvfb.log" "$@"
}
