# Sourced by the benchmark scripts that need an X server of their own. Needs scripts/lib/services.sh
# (wait_for, NUVLO_STARTED_PIDS) and $work.

# start_bench_xvfb <screen arguments...>: an Xvfb on a display well away from those the tests take
# (:91 to :120), so a test run is not disturbed; exports DISPLAY.
start_bench_xvfb() {
    needs_program Xvfb "the benchmarks" || return 1
    local display
    for display in $(seq 140 180); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" "$@" -nolisten tcp >"$work/xvfb-$display.log" 2>&1 &
        NUVLO_STARTED_PIDS+=($!)
        wait_for 50 $! "Xvfb on :$display" test -e "/tmp/.X11-unix/X$display" || return 1
        export DISPLAY=":$display"
        return 0
    done
    echo "no free display between :140 and :180" >&2
    return 1
}
