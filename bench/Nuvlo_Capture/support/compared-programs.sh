# Sourced by the benchmarks that put our figures beside other screenshot tools'. Those tools are
# only programs to compare against: installed here when missing, never listed among the
# project's packages. Needs scripts/lib/services.sh (wait_for, NUVLO_STARTED_PIDS).

# install_compared_programs <program[:package]>...: installs the Debian packages (named as the
# programs unless given) of the programs that are missing.
install_compared_programs() {
    local missing=() entry
    for entry in "$@"; do
        command -v "${entry%%:*}" >/dev/null || missing+=("${entry#*:}")
    done
    if ((${#missing[@]})); then
        apt-get install -y "${missing[@]}" >/dev/null
    fi
}

# flameshot_on_bus: whether flameshot's daemon holds its name on the session bus.
flameshot_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -qi flameshot
}

# start_flameshot_daemon <log file>: starts flameshot's daemon on the session bus of
# DBUS_SESSION_BUS_ADDRESS and waits until it holds its name there; stopped with the services.
start_flameshot_daemon() {
    local log=$1
    # Its single-instance lock lives in the temporary folder: a folder of its own, so another
    # flameshot running on the machine does not keep this one from starting.
    local tmp
    tmp="$(dirname "$log")/flameshot-tmp"
    mkdir -p "$tmp"
    TMPDIR="$tmp" flameshot >"$log" 2>&1 &
    local daemon=$!
    NUVLO_STARTED_PIDS+=("$daemon")
    wait_for 100 "$daemon" "the flameshot daemon" flameshot_on_bus || { cat "$log" >&2; return 1; }
}
