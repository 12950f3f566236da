# shellcheck shell=bash
# Starting and stopping what the tests and the main job need. Sourced by scripts/test and
# scripts/run; every function records the PID of what it started so stop_services ends exactly
# that and nothing else. A service that cannot start (its program missing included) is an
# error: the function says why on stderr and returns non-zero.
# Exports for the tests: NUVLO_EXTRA_CA_FILE (the local service's test CA), NUVLO_SERVICE_STATE,
# DISPLAY (Xvfb), DBUS_SESSION_BUS_ADDRESS (a private session bus with an unlocked keyring).
# start_sway and start_plasma keep the Wayland session's environment apart in NUVLO_WAYLAND_ENV;
# run_in_wayland runs a command in it.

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
    mkdir -p "$state/dbus/services"
    # A configuration of its own: the standard session configuration lets the bus start every
    # service installed on the machine, so on a developer's desktop a notification daemon (or a
    # tray, a keyring) would be started on demand and take the names the tests' own servers need.
    # Its service folder holds only what the tests mean to activate: nothing; they start their
    # services themselves.
    cat >"$state/dbus/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$state/dbus/bus</listen>
  <servicedir>$state/dbus/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    local info
    info=$(dbus-daemon --config-file="$state/dbus/session.conf" --fork --print-address=1 --print-pid=1) ||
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

# The Wayland sessions of the tests: sway on two headless outputs of different sizes, drawn in
# software (start_sway), or KWin on one virtual 1920x1080 output (start_plasma). Each has its own
# session bus, an unlocked throw-away keyring on it, and the desktop portal with the desktop's
# backend. Neither compositor runs as root: a root caller runs the session, and run_in_wayland its
# commands, as the system user NUVLO_WAYLAND_USER (created when missing). When the local service
# runs (start_local_service first), the session reaches it too: its ready file and test CA are
# copied where the session's user can read them.
NUVLO_WAYLAND_USER=${NUVLO_WAYLAND_USER:-nuvlo-test}
NUVLO_WAYLAND_ENV=()

# run_in_wayland <command...>: the command in the Wayland session's environment, as its user.
run_in_wayland() {
    if ((EUID == 0)); then
        setpriv --reuid="$NUVLO_WAYLAND_USER" --regid="$NUVLO_WAYLAND_USER" --init-groups env "${NUVLO_WAYLAND_ENV[@]}" "$@"
    else
        env "${NUVLO_WAYLAND_ENV[@]}" "$@"
    fi
}

# spawn_in_wayland <command...> &: the same for a background job; the job's shell becomes the
# command, so $! is the command's own PID for stop_services.
spawn_in_wayland() {
    if ((EUID == 0)); then
        exec setpriv --reuid="$NUVLO_WAYLAND_USER" --regid="$NUVLO_WAYLAND_USER" --init-groups env "${NUVLO_WAYLAND_ENV[@]}" "$@"
    fi
    exec env "${NUVLO_WAYLAND_ENV[@]}" "$@"
}

wayland_user_ready() {
    ((EUID == 0)) || return 0
    id -u "$NUVLO_WAYLAND_USER" >/dev/null 2>&1 && return 0
    useradd --system --create-home --home-dir "/var/lib/$NUVLO_WAYLAND_USER" --shell /usr/sbin/nologin "$NUVLO_WAYLAND_USER" ||
        { echo "could not create the user $NUVLO_WAYLAND_USER for the Wayland session" >&2; return 1; }
}

wayland_bus_name_owned() {
    run_in_wayland dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

# wayland_session_folders <state>: the session's folders, the local service's ready file and CA
# where the session's user reads them, and the first entries of NUVLO_WAYLAND_ENV (the caller
# adds the desktop's own). Everything in the folder belongs to the session's user afterwards.
wayland_session_folders() {
    local state="$1"
    wayland_user_ready || return 1
    mkdir -p "$state/runtime" "$state/home" "$state/bus/services" "$state/config" "$state/data" "$state/cache" \
        "$state/keyring/data" "$state/runtime/keyring"
    chmod 700 "$state/runtime" "$state/runtime/keyring"
    NUVLO_WAYLAND_ENV=(PATH="$PATH" HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config"
        XDG_DATA_HOME="$state/data" XDG_CACHE_HOME="$state/cache" XDG_SESSION_TYPE=wayland)
    # The service keeps its CA beside its private keys, in a folder only its owner reads.
    if [[ -n "${NUVLO_SERVICE_STATE:-}" ]]; then
        mkdir -p "$state/service"
        cp "$NUVLO_EXTRA_CA_FILE" "$state/service/ca.pem" || return 1
        sed -E "s|\"ca\":\"[^\"]*\"|\"ca\":\"$state/service/ca.pem\"|" "$NUVLO_SERVICE_STATE/ready.json" >"$state/service/ready.json" || return 1
        NUVLO_WAYLAND_ENV+=(NUVLO_SERVICE_STATE="$state/service" NUVLO_EXTRA_CA_FILE="$state/service/ca.pem")
    fi
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state"; fi
}

# wayland_session_portals <state> <portal...>: the portal sees only these backends' definitions
# (wlr, gtk, kde, ...). It would otherwise take an interface the desktop's own backend lacks from
# any other backend installed on the machine (the KDE one's shortcuts in a sway session, say), one
# that cannot work there. Called before the bus starts, which passes the setting on.
wayland_session_portals() {
    local state="$1" name
    shift
    mkdir -p "$state/portals"
    for name in "$@"; do
        cp "/usr/share/xdg-desktop-portal/portals/$name.portal" "$state/portals/" ||
            { echo "the portal backend $name is not installed (scripts/bootstrap installs it)" >&2; return 1; }
    done
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state/portals"; fi
    NUVLO_WAYLAND_ENV+=(XDG_DESKTOP_PORTAL_DIR="$state/portals")
}

# wayland_session_bus <state> <bus name...>: the session's bus, started with the session's
# environment as it is now (what the bus starts sees that). As start_session_bus's, its
# configuration is its own: the standard one would let the bus start every service installed on
# the machine, a desktop's notification daemon among them. Its service folder holds copies of the
# installed services of just these names (the portal and its backends).
wayland_session_bus() {
    local state="$1" name
    shift
    for name in "$@"; do
        cp "/usr/share/dbus-1/services/$name.service" "$state/bus/services/" ||
            { echo "the D-Bus service $name is not installed (scripts/bootstrap installs it)" >&2; return 1; }
    done
    cat >"$state/bus/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$state/bus/bus</listen>
  <servicedir>$state/bus/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state/bus"; fi
    local info
    info=$(run_in_wayland dbus-daemon --config-file="$state/bus/session.conf" --fork --print-address=1 --print-pid=1) ||
        { echo "the Wayland session's bus did not start" >&2; return 1; }
    NUVLO_STARTED_PIDS+=("$(sed -n 2p <<<"$info")")
    NUVLO_WAYLAND_ENV+=(DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$info")")
}

# As start_session_bus's keyring; the daemon is the background job itself, as the session's user.
wayland_session_keyring() {
    local state="$1"
    printf 'nuvlo-test-keyring' | spawn_in_wayland env HOME="$state/keyring" XDG_DATA_HOME="$state/keyring/data" \
        gnome-keyring-daemon --foreground --unlock --components=secrets --control-directory="$state/runtime/keyring" \
        >>"$state/keyring.log" 2>&1 &
    local keyring=$!
    NUVLO_STARTED_PIDS+=("$keyring")
    wait_for 100 "$keyring" "the Wayland session's gnome-keyring-daemon" wayland_bus_name_owned org.freedesktop.secrets ||
        { cat "$state/keyring.log" >&2; return 1; }
}

# wayland_session_portal <state> <backend program> <backend's bus name> [environment...]: the
# desktop's portal backend (with these extra variables), then the portal itself.
wayland_session_portal() {
    local state="$1" backend="$2" name="$3"
    shift 3
    local log
    log="$state/$(basename "$backend").log"
    spawn_in_wayland env "$@" "$backend" >>"$log" 2>&1 &
    local started=$!
    NUVLO_STARTED_PIDS+=("$started")
    wait_for 100 "$started" "$(basename "$backend")" wayland_bus_name_owned "$name" || { cat "$log" >&2; return 1; }
    spawn_in_wayland /usr/libexec/xdg-desktop-portal -r >>"$state/portal.log" 2>&1 &
    local portal=$!
    NUVLO_STARTED_PIDS+=("$portal")
    wait_for 100 "$portal" "xdg-desktop-portal" wayland_bus_name_owned org.freedesktop.portal.Desktop ||
        { cat "$state/portal.log" >&2; return 1; }
}

# start_sway <state folder> [extra sway configuration lines]. The session's user must be able
# to reach the folder (scripts/test makes its own so).
start_sway() {
    local state="$1" extra="${2:-}"
    local program
    for program in sway swaymsg pipewire wireplumber dbus-daemon dbus-send gnome-keyring-daemon grim wtype wl-paste setpriv; do
        needs_program "$program" "the wayland tests" || return 1
    done
    for program in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
        [[ -x "$program" ]] || { echo "$program is missing (needed for the wayland tests; scripts/bootstrap installs it)" >&2; return 1; }
    done
    mkdir -p "$state"
    printf '%s\n' "xwayland disable" "default_border none" "focus_follows_mouse no" \
        "output HEADLESS-1 mode 1280x720 position 0 0" "output HEADLESS-2 mode 1024x768 position 1280 0" "$extra" \
        >"$state/sway.config"
    wayland_session_folders "$state" || return 1

    NUVLO_WAYLAND_ENV+=(XDG_CURRENT_DESKTOP=sway WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2
        WLR_LIBINPUT_NO_DEVICES=1)
    spawn_in_wayland sway -c "$state/sway.config" >>"$state/sway.log" 2>&1 &
    local sway=$!
    NUVLO_STARTED_PIDS+=("$sway")
    wait_for 100 "$sway" "sway" compgen -G "$state/runtime/sway-ipc.*.sock" >/dev/null || { cat "$state/sway.log" >&2; return 1; }
    local socket ipc
    socket=$(compgen -G "$state/runtime/wayland-[0-9]" | head -n 1)
    ipc=$(compgen -G "$state/runtime/sway-ipc.*.sock" | head -n 1)
    [[ -n "$socket" ]] || { echo "sway made no Wayland socket" >&2; return 1; }
    NUVLO_WAYLAND_ENV+=(WAYLAND_DISPLAY="$(basename "$socket")" SWAYSOCK="$ipc")

    # The portal asks the GTK backend for its access dialogs, and the permission store for what
    # was granted.
    wayland_session_portals "$state" wlr gtk || return 1
    wayland_session_bus "$state" org.freedesktop.portal.Desktop org.freedesktop.impl.portal.desktop.wlr \
        org.freedesktop.impl.portal.desktop.gtk org.freedesktop.impl.portal.PermissionStore || return 1
    wayland_session_keyring "$state" || return 1

    spawn_in_wayland pipewire >>"$state/pipewire.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    wait_for 50 $! "pipewire" test -S "$state/runtime/pipewire-0" || { cat "$state/pipewire.log" >&2; return 1; }
    spawn_in_wayland wireplumber >>"$state/wireplumber.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    wayland_session_portal "$state" /usr/libexec/xdg-desktop-portal-wlr org.freedesktop.impl.portal.desktop.wlr
}

# start_plasma <state folder>: KWin without the rest of Plasma (no shell, no notification
# service, no tray host), with the KDE portal backend. KWin holds the desktop's global shortcuts
# (kglobalaccel) on the session's bus, so the bus comes first, with the Wayland socket's name
# known ahead. The KDE backend stores a screenshot in the user's Pictures folder before handing
# it over and answers "cancelled" when that folder is missing: the session's home has one, as a
# desktop login makes it.
start_plasma() {
    local state="$1"
    local program
    for program in kwin_wayland dbus-daemon dbus-send gnome-keyring-daemon setpriv; do
        needs_program "$program" "the plasma tests" || return 1
    done
    local backend
    backend=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service 2>/dev/null)
    for program in /usr/libexec/xdg-desktop-portal "$backend"; do
        [[ -n "$program" && -x "$program" ]] ||
            { echo "${program:-xdg-desktop-portal-kde} is missing (needed for the plasma tests; scripts/bootstrap installs it)" >&2; return 1; }
    done
    mkdir -p "$state/home/Pictures"
    wayland_session_folders "$state" || return 1
    NUVLO_WAYLAND_ENV+=(XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-0)
    wayland_session_portals "$state" kde || return 1
    wayland_session_bus "$state" org.freedesktop.portal.Desktop org.freedesktop.impl.portal.desktop.kde \
        org.freedesktop.impl.portal.PermissionStore || return 1
    wayland_session_keyring "$state" || return 1

    # Debian gives kwin_wayland the file capability cap_sys_resource, which a container may
    # refuse to grant ("Operation not permitted" at its start): a copy has no capability.
    local kwin
    kwin=$(command -v kwin_wayland)
    if ! run_in_wayland "$kwin" --version >/dev/null 2>&1; then
        cp "$kwin" "$state/kwin_wayland" || return 1
        if ((EUID == 0)); then chown "$NUVLO_WAYLAND_USER:" "$state/kwin_wayland"; fi
        kwin="$state/kwin_wayland"
        run_in_wayland "$kwin" --version >/dev/null 2>&1 || { echo "kwin_wayland does not start as $NUVLO_WAYLAND_USER" >&2; return 1; }
    fi
    spawn_in_wayland "$kwin" --virtual --width 1920 --height 1080 --xwayland --no-lockscreen --socket wayland-0 \
        >>"$state/kwin.log" 2>&1 &
    local started=$!
    NUVLO_STARTED_PIDS+=("$started")
    wait_for 150 "$started" "kwin_wayland" test -S "$state/runtime/wayland-0" || { cat "$state/kwin.log" >&2; return 1; }
    wait_for 150 "$started" "kwin_wayland's shortcuts" wayland_bus_name_owned org.kde.kglobalaccel || { cat "$state/kwin.log" >&2; return 1; }
    wayland_session_portal "$state" "$backend" org.freedesktop.impl.portal.desktop.kde QT_QPA_PLATFORM=wayland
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
