# shellcheck shell=bash
# Starting and stopping what the tests and the main job need. Sourced by scripts/test and
# scripts/run; every function records the PID of what it started so stop_services ends exactly
# that and nothing else. A service that cannot start (its program missing included) is an
# error: the function says why on stderr and returns non-zero.
# Exports for the tests: NUVLO_EXTRA_CA_FILE (the local service's test CA), NUVLO_SERVICE_STATE,
# DISPLAY (Xvfb), DBUS_SESSION_BUS_ADDRESS (a private session bus with an unlocked keyring).

NUVLO_STARTED_PIDS=()

# needs_program <program> <what needs it>
needs_program() {
    command -v "$1" >/dev/null && return 0
    echo "$1 is missing (needed for $2; scripts/bootstrap installs it)" >&2
    return 1
}

# wait_for <tenths of a second> <pid> <description> <test command...>: polls until the command
# succeeds; fails when the process ends first or time runs out.
wait_for() {
    local tenths="$1" pid="$2" what="$3"
    shift 3
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || { echo "$what ended before it was ready" >&2; return 1; }
        sleep 0.1
    done
    echo "$what was not ready within $((tenths / 10)) s" >&2
    return 1
}

start_local_service() {
    local top="$1" state="$2"
    needs_program node "the local service" || return 1
    [[ -f "$top/testing/service/server.js" ]] || { echo "no local service in $top/testing/service" >&2; return 1; }
    rm -f "$state/ready.json"
    mkdir -p "$state"
    NUVLO_SERVICE_STATE="$state" node "$top/testing/service/server.js" >>"$state/service.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    wait_for 100 $! "the local service" test -f "$state/ready.json" || { cat "$state/service.log" >&2; return 1; }
    export NUVLO_SERVICE_STATE="$state"
    export NUVLO_EXTRA_CA_FILE="$state/tls/ca.pem"
}

start_xvfb() {
    needs_program Xvfb "the x11 tests" || return 1
    local display
    for display in $(seq 91 120); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1920x1080x24 -screen 1 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        NUVLO_STARTED_PIDS+=($!)
        wait_for 50 $! "Xvfb on :$display" test -e "/tmp/.X11-unix/X$display" || return 1
        export DISPLAY=":$display"
        return 0
    done
    echo "no free display between :91 and :120 for Xvfb" >&2
    return 1
}

# Whether a name has an owner on the session bus.
bus_name_owned() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

start_session_bus() {
    local state="$1"
    needs_program dbus-daemon "the dbus tests" || return 1
    needs_program dbus-send "the dbus tests" || return 1
    needs_program gnome-keyring-daemon "the keyring tests" || return 1
    mkdir -p "$state/dbus"
    local info
    info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$state/dbus/bus") ||
        { echo "the private session bus did not start" >&2; return 1; }
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$info")
    export DBUS_SESSION_BUS_ADDRESS
    NUVLO_STARTED_PIDS+=("$(sed -n 2p <<<"$info")")

    # A throw-away keyring in the state folder, unlocked with a throw-away password. The daemon
    # stays in the foreground of a background job so that $! is the daemon itself.
    local home="$state/keyring-home" control="$state/keyring-control"
    mkdir -p "$home/data"
    mkdir -p "$control"
    chmod 700 "$control"
    printf 'nuvlo-test-keyring' | HOME="$home" XDG_DATA_HOME="$home/data" \
        gnome-keyring-daemon --foreground --unlock --components=secrets --control-directory="$control" \
        >>"$state/keyring.log" 2>&1 &
    local keyring=$!
    NUVLO_STARTED_PIDS+=("$keyring")
    if ! wait_for 100 "$keyring" "gnome-keyring-daemon" test -S "$control/control" ||
        ! wait_for 100 "$keyring" "gnome-keyring-daemon" bus_name_owned org.freedesktop.secrets; then
        cat "$state/keyring.log" >&2
        return 1
    fi
}

stop_services() {
    local pid
    for pid in "${NUVLO_STARTED_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${NUVLO_STARTED_PIDS[@]}"; do
        for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    NUVLO_STARTED_PIDS=()
}
