# Starting and stopping what the tests and the main job need. Sourced by scripts/test and
# scripts/run; every function records what it started so stop_services ends exactly that.
# Exports for the tests: NUVLO_EXTRA_CA_FILE (the local service's test CA), NUVLO_SERVICE_STATE,
# DISPLAY (Xvfb), DBUS_SESSION_BUS_ADDRESS (a private session bus with an unlocked keyring).

NUVLO_STARTED_PIDS=()

start_local_service() {
    local top="$1" state="$2"
    if [[ ! -f "$top/testing/service/server.js" ]]; then return 0; fi
    rm -f "$state/ready.json"
    mkdir -p "$state"
    NUVLO_SERVICE_STATE="$state" node "$top/testing/service/server.js" >>"$state/service.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    for _ in $(seq 1 100); do
        [[ -f "$state/ready.json" ]] && break
        kill -0 "${NUVLO_STARTED_PIDS[-1]}" 2>/dev/null || { cat "$state/service.log" >&2; return 1; }
        sleep 0.1
    done
    [[ -f "$state/ready.json" ]] || { echo "local service did not start" >&2; cat "$state/service.log" >&2; return 1; }
    export NUVLO_SERVICE_STATE="$state"
    export NUVLO_EXTRA_CA_FILE="$state/tls/ca.pem"
}

start_xvfb() {
    if ! command -v Xvfb >/dev/null; then return 0; fi
    local display
    for display in $(seq 91 120); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1920x1080x24 -screen 1 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        NUVLO_STARTED_PIDS+=($!)
        for _ in $(seq 1 50); do
            [[ -e /tmp/.X11-unix/X$display ]] && { export DISPLAY=":$display"; return 0; }
            sleep 0.1
        done
        echo "Xvfb did not start on :$display" >&2
        return 1
    done
}

start_session_bus() {
    local state="$1"
    if ! command -v dbus-daemon >/dev/null; then return 0; fi
    mkdir -p "$state/dbus"
    local info
    info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$state/dbus/bus")
    export DBUS_SESSION_BUS_ADDRESS=$(echo "$info" | sed -n 1p)
    NUVLO_STARTED_PIDS+=($(echo "$info" | sed -n 2p))
    if command -v gnome-keyring-daemon >/dev/null; then
        # A throw-away keyring in the state folder, unlocked with a throw-away password.
        mkdir -p "$state/keyring-home"
        printf 'nuvlo-test-keyring' | HOME="$state/keyring-home" XDG_DATA_HOME="$state/keyring-home/data" \
            gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1
        local pid
        pid=$(pgrep -n -f "gnome-keyring-daemon --unlock" || true)
        if [[ -n "$pid" ]]; then NUVLO_STARTED_PIDS+=("$pid"); fi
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
