# shellcheck shell=bash
# Starting and stopping what the tests and the main job need. Sourced by scripts/test and
# scripts/run; every function records the PID of what it started so stop_services ends exactly
# that and nothing else. A service that cannot start (its program missing included) is an
# error: the function says why on stderr and returns non-zero.
# Exports for the tests: NUVLO_EXTRA_CA_FILE (the local service's test CA), NUVLO_SERVICE_STATE,
# DISPLAY (Xvfb), DBUS_SESSION_BUS_ADDRESS (a private session bus with an unlocked keyring).
# start_sway, start_gnome and start_plasma keep the Wayland session's environment apart in
# NUVLO_WAYLAND_ENV;
# run_in_wayland runs a command in it.
# NUVLO_SESSION_SCALE (default 1) is the display scale start_sway, start_gnome and start_plasma
# give their outputs: one factor (1.25, 1.5, 1.75, 2), or one per output ("1.5,1", "1,1.5,2"),
# which gives the session that many outputs side by side (sway has two for a single factor,
# GNOME and KWin one). On sway a factor may name a quarter turn of its output too ("1.5:90",
# sway's output transform). The session's commands see it in NUVLO_SESSION_SCALE too.

NUVLO_STARTED_PIDS=()

# Desktops start their programs in a UTF-8 locale; a bare shell, a container or a CI job may
# have none (Qt 6.8 then warns on every start that it switched to C.UTF-8 itself). Everything
# the tests start runs as under a desktop: in the caller's locale when that is UTF-8, else C.UTF-8.
# A locale that names UTF-8 but is not generated here (ru_RU.UTF-8 on a machine with en_US only)
# is kept: its language is what the program reads the user's text in, and Qt itself falls back
# to C.UTF-8 for the character handling.
nuvlo_caller_locale=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
if [[ "$(locale charmap 2>/dev/null)" != UTF-8 && ! $nuvlo_caller_locale =~ \.(UTF-8|utf-8|utf8)(@.*)?$ ]]; then
    unset LC_ALL
    export LANG=C.UTF-8 LC_CTYPE=C.UTF-8
fi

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

# start_xvfb_on_free_display <first> <last> <log> <screen arguments...>: an Xvfb on the first
# free display of the range; exports DISPLAY.
start_xvfb_on_free_display() {
    local first=$1 last=$2 log=$3 display
    shift 3
    for display in $(seq "$first" "$last"); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" "$@" -nolisten tcp >"$log" 2>&1 &
        NUVLO_STARTED_PIDS+=($!)
        wait_for 50 $! "Xvfb on :$display" test -e "/tmp/.X11-unix/X$display" || return 1
        export DISPLAY=":$display"
        return 0
    done
    echo "no free display between :$first and :$last for Xvfb" >&2
    return 1
}

start_xvfb() {
    needs_program Xvfb "the x11 tests" || return 1
    start_xvfb_on_free_display 91 120 /dev/null -screen 0 1920x1080x24 -screen 1 1280x1024x24
}

# Whether a name has an owner on the session bus.
bus_name_owned() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

# write_bus_config <file> <socket path> <service folder>: a session-type bus configuration of
# its own. The standard session configuration lets the bus start every service installed on the
# machine, so on a developer's desktop (or a machine with a full desktop installed) a
# notification daemon, a tray or a keyring would be started on demand and take the names the
# tests' own servers need. The bus activates only what its service folder holds.
write_bus_config() {
    local file="$1" socket="$2" services="$3"
    cat >"$file" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$socket</listen>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

start_session_bus() {
    local state="$1"
    needs_program dbus-daemon "the dbus tests" || return 1
    needs_program dbus-send "the dbus tests" || return 1
    needs_program gnome-keyring-daemon "the keyring tests" || return 1
    mkdir -p "$state/dbus/services"
    # Its service folder holds only what the tests mean to activate: nothing; they start their
    # services themselves.
    write_bus_config "$state/dbus/session.conf" "$state/dbus/bus" "$state/dbus/services"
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

# The Wayland session of the tests: sway on two headless outputs of different sizes, drawn in
# software, with its own session bus (started once the session's environment is known, so what
# the bus starts sees it too) and an unlocked throw-away keyring on it, PipeWire and WirePlumber,
# and the desktop portal with its wlroots backend. Sway refuses to run as root: a root caller
# runs the session, and run_in_wayland its commands, as the system user NUVLO_WAYLAND_USER
# (created when missing). When the local service runs (start_local_service first), the session
# reaches it too: its ready file and test CA are copied where the session's user can read them.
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

# The folders a Wayland session's user owns, and the local service's ready file and test CA
# where that user can read them (the service keeps its CA beside its private keys, in a folder
# only its owner reads). Adds the session's environment to NUVLO_WAYLAND_ENV.
prepare_wayland_state() {
    local state="$1"
    wayland_user_ready || return 1
    mkdir -p "$state/runtime" "$state/home" "$state/bus/services" "$state/config" "$state/data" "$state/state" "$state/cache" \
        "$state/keyring/data" "$state/runtime/keyring"
    chmod 700 "$state/runtime" "$state/runtime/keyring"
    NUVLO_WAYLAND_ENV=(PATH="$PATH" HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config"
        XDG_DATA_HOME="$state/data" XDG_STATE_HOME="$state/state" XDG_CACHE_HOME="$state/cache" XDG_SESSION_TYPE=wayland
        NUVLO_SESSION_SCALE="${NUVLO_SESSION_SCALE:-1}")
    if [[ -n "${NUVLO_SERVICE_STATE:-}" ]]; then
        mkdir -p "$state/service"
        cp "$NUVLO_EXTRA_CA_FILE" "$state/service/ca.pem" || return 1
        sed -E "s|\"ca\":\"[^\"]*\"|\"ca\":\"$state/service/ca.pem\"|" "$NUVLO_SERVICE_STATE/ready.json" >"$state/service/ready.json" || return 1
        NUVLO_WAYLAND_ENV+=(NUVLO_SERVICE_STATE="$state/service" NUVLO_EXTRA_CA_FILE="$state/service/ca.pem")
    fi
}

# start_wayland_bus <state folder> <service name...>: the session's bus, started as its user with
# the session's environment as it is now, so that what the bus starts sees it too. It may
# activate only the named services (copies of their installed .service files): never a
# notification service or anything else a desktop installed on the machine brings.
start_wayland_bus() {
    local state="$1" name
    shift
    for name in "$@"; do
        cp "/usr/share/dbus-1/services/$name.service" "$state/bus/services/" ||
            { echo "$name is not installed (scripts/bootstrap installs it)" >&2; return 1; }
    done
    write_bus_config "$state/bus/session.conf" "$state/bus/bus" "$state/bus/services"
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state/bus"; fi
    local info
    info=$(run_in_wayland dbus-daemon --config-file="$state/bus/session.conf" --fork --print-address=1 --print-pid=1) ||
        { echo "the Wayland session's bus did not start" >&2; return 1; }
    NUVLO_STARTED_PIDS+=("$(sed -n 2p <<<"$info")")
    NUVLO_WAYLAND_ENV+=(DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$info")")
}

# The session's throw-away keyring, unlocked, as start_session_bus's; the daemon is the
# background job itself, as the session's user.
start_wayland_keyring() {
    local state="$1"
    printf 'nuvlo-test-keyring' | spawn_in_wayland env HOME="$state/keyring" XDG_DATA_HOME="$state/keyring/data" \
        gnome-keyring-daemon --foreground --unlock --components=secrets --control-directory="$state/runtime/keyring" \
        >>"$state/keyring.log" 2>&1 &
    local keyring=$!
    NUVLO_STARTED_PIDS+=("$keyring")
    wait_for 100 "$keyring" "the Wayland session's gnome-keyring-daemon" wayland_bus_name_owned org.freedesktop.secrets ||
        { cat "$state/keyring.log" >&2; return 1; }
}

# start_wayland_portal <state folder> <portal backend...>: the desktop portal's frontend, seeing
# only the named backends' descriptions (as on a machine with just that desktop installed: the
# frontend falls back to any other desktop's backend it finds for an interface its own lacks);
# the backends come from the session's bus.
start_wayland_portal() {
    local state="$1" backend
    shift
    mkdir -p "$state/portals"
    for backend in "$@"; do
        cp "/usr/share/xdg-desktop-portal/portals/$backend.portal" "$state/portals/" ||
            { echo "the portal backend $backend is not installed (scripts/bootstrap installs it)" >&2; return 1; }
    done
    NUVLO_WAYLAND_ENV+=(XDG_DESKTOP_PORTAL_DIR="$state/portals")
    spawn_in_wayland /usr/libexec/xdg-desktop-portal -r >>"$state/portal.log" 2>&1 &
    local portal=$!
    NUVLO_STARTED_PIDS+=("$portal")
    wait_for 100 "$portal" "xdg-desktop-portal" wayland_bus_name_owned org.freedesktop.portal.Desktop ||
        { cat "$state/portal.log" >&2; return 1; }
}

needs_libexec() {
    local program
    for program in "$@"; do
        [[ -x "/usr/libexec/$program" ]] || { echo "/usr/libexec/$program is missing (needed for the wayland tests; scripts/bootstrap installs it)" >&2; return 1; }
    done
}

# start_sway <state folder> [extra sway configuration lines]. The session's user must be able
# to reach the folder (scripts/test makes its own so).
start_sway() {
    local state="$1" extra="${2:-}"
    local program
    for program in sway swaymsg pipewire wireplumber dbus-daemon dbus-send gnome-keyring-daemon grim wtype wl-paste setpriv; do
        needs_program "$program" "the wayland tests" || return 1
    done
    needs_libexec xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk xdg-permission-store || return 1
    prepare_wayland_state "$state" || return 1
    # At scale 1 the outputs are placed; scaled, sway lays them side by side at their sizes in
    # points. Scaled, both modes come to whole points at 1.25, 1.5 and 2: the screenshot portal
    # (xdg-desktop-portal-wlr runs grim) draws the desktop at the greatest pixels per point of
    # any output, and where an output's size in points is fractional (1280 pixels at 1.5 are
    # 853 points) that ratio is a hair off the scale and outputs land on fractions of a pixel, so
    # the portal's picture holds no output's own pixels.
    # One scale per output ("1,1.5,2" is three outputs), or one for two outputs. The outputs copy
    # their own pixels (wlroots' screen copy), so sizes in points need not be whole (1920 pixels
    # at 1.75 are 1097.14 points).
    local scales=() wanted=() modes=(1920x1080 1200x900 1600x1200) i
    IFS=, read -r -a wanted <<<"${NUVLO_SESSION_SCALE:-1}"
    ((${#wanted[@]} > 1)) || wanted+=("${wanted[0]}")
    ((${#wanted[@]} <= ${#modes[@]})) || { echo "start_sway: at most ${#modes[@]} outputs" >&2; return 1; }
    local first=${wanted[0]} uniform=1
    for i in "${!wanted[@]}"; do [[ "${wanted[i]}" == "$first" ]] || uniform=0; done
    if [[ "${NUVLO_SESSION_SCALE:-1}" == 1 ]]; then
        scales=("output HEADLESS-1 mode 1280x720 position 0 0" "output HEADLESS-2 mode 1024x768 position 1280 0")
    else
        # "1.5:90" turns that output a quarter (sway's transform), as a monitor stood on its side.
        for i in "${!wanted[@]}"; do
            local factor=${wanted[i]%%:*} turn=
            [[ "${wanted[i]}" == *:* ]] && turn=" transform ${wanted[i]#*:}"
            scales+=("output HEADLESS-$((i + 1)) mode ${modes[i]} scale $factor$turn")
        done
    fi
    printf '%s\n' "xwayland disable" "default_border none" "focus_follows_mouse no" "${scales[@]}" "$extra" \
        >"$state/sway.config"
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state"; fi
    # With outputs of different scales, sway 1.7 hands a full-screen window's buffer straight to
    # the scale-1 output (direct scan-out) and its screen reads (grim, the screenshot portal) then
    # return a frame composited before that window came: the output's truth cannot be read. A
    # headless output shows nothing but what is read, so the session composites every frame.
    local flags=()
    ((uniform)) || flags=(-D noscanout)

    NUVLO_WAYLAND_ENV+=(XDG_CURRENT_DESKTOP=sway WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=${#wanted[@]}
                        WLR_LIBINPUT_NO_DEVICES=1)
    spawn_in_wayland sway "${flags[@]}" -c "$state/sway.config" >>"$state/sway.log" 2>&1 &
    local sway=$!
    NUVLO_STARTED_PIDS+=("$sway")
    wait_for 100 "$sway" "sway" compgen -G "$state/runtime/sway-ipc.*.sock" >/dev/null || { cat "$state/sway.log" >&2; return 1; }
    local socket ipc
    socket=$(compgen -G "$state/runtime/wayland-[0-9]" | head -n 1)
    ipc=$(compgen -G "$state/runtime/sway-ipc.*.sock" | head -n 1)
    [[ -n "$socket" ]] || { echo "sway made no Wayland socket" >&2; return 1; }
    NUVLO_WAYLAND_ENV+=(WAYLAND_DISPLAY="$(basename "$socket")" SWAYSOCK="$ipc")
    # A desktop has a keyboard: the headless session has none of its own, and a window that takes
    # the keyboard (the overlay layer) is given it only where the seat has one. A virtual keyboard
    # that waits, typing nothing, for the session's life (4 x 1 h).
    spawn_in_wayland wtype -s 3600000 -s 3600000 -s 3600000 -s 3600000 >>"$state/keyboard.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)

    # The portal's access dialogs come from its GTK backend; its permissions from the store.
    start_wayland_bus "$state" org.freedesktop.impl.portal.desktop.gtk org.freedesktop.impl.portal.PermissionStore ca.desrt.dconf || return 1
    start_wayland_keyring "$state" || return 1

    spawn_in_wayland pipewire >>"$state/pipewire.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    wait_for 50 $! "pipewire" test -S "$state/runtime/pipewire-0" || { cat "$state/pipewire.log" >&2; return 1; }
    spawn_in_wayland wireplumber >>"$state/wireplumber.log" 2>&1 &
    NUVLO_STARTED_PIDS+=($!)
    spawn_in_wayland /usr/libexec/xdg-desktop-portal-wlr >>"$state/portal-wlr.log" 2>&1 &
    local wlr=$!
    NUVLO_STARTED_PIDS+=("$wlr")
    wait_for 100 "$wlr" "xdg-desktop-portal-wlr" wayland_bus_name_owned org.freedesktop.impl.portal.desktop.wlr ||
        { cat "$state/portal-wlr.log" >&2; return 1; }
    start_wayland_portal "$state" wlr gtk
}

# The GNOME session of the gnome tests: gnome-shell as a headless Wayland compositor on one
# virtual monitor of 1920x1080, as the session's user. Its bus starts first (with the Wayland
# display's name already in the environment, so that the portal backends it starts find the
# compositor) and may activate only the portal's GNOME backend, the permission store and the
# settings' writer; gnome-shell answers for the notifications. The portal's access dialogs come
# from the shell's own portal backend where it has one (GNOME 43, the name
# org.gnome.Shell.Portal), from the GNOME backend otherwise (GNOME 48 has none in the shell).
# gnome-shell wants a system bus where the machine has seats: a second private bus, empty. The
# keyring and the portal's frontend as in start_sway.
start_gnome() {
    local state="$1"
    local program
    for program in gnome-shell dbus-daemon dbus-send gdbus gsettings gnome-keyring-daemon setpriv; do
        needs_program "$program" "the gnome tests" || return 1
    done
    needs_libexec xdg-desktop-portal xdg-desktop-portal-gnome xdg-permission-store dconf-service || return 1
    prepare_wayland_state "$state" || return 1
    mkdir -p "$state/system-bus/services"
    # Without a display manager gnome-shell 48 warns once, in a banner over the top of the
    # monitor the tests read, that the screen cannot lock: this user has seen it before.
    mkdir -p "$state/data/gnome-shell" && touch "$state/data/gnome-shell/lock-warning-shown"
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state"; fi
    NUVLO_WAYLAND_ENV+=(XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome WAYLAND_DISPLAY=wayland-0)

    write_bus_config "$state/system-bus/system.conf" "$state/system-bus/bus" "$state/system-bus/services"
    local info
    info=$(run_in_wayland dbus-daemon --config-file="$state/system-bus/system.conf" --fork --print-address=1 --print-pid=1) ||
        { echo "the GNOME session's system bus did not start" >&2; return 1; }
    NUVLO_STARTED_PIDS+=("$(sed -n 2p <<<"$info")")
    NUVLO_WAYLAND_ENV+=(DBUS_SYSTEM_BUS_ADDRESS="$(sed -n 1p <<<"$info")")
    start_wayland_bus "$state" org.freedesktop.impl.portal.desktop.gnome org.freedesktop.impl.portal.PermissionStore ca.desrt.dconf || return 1
    # A fractional scale needs mutter's experimental feature, read when the shell starts; with it
    # the monitor's scale is set in points (logical layout) at every scale, whole ones too.
    local scale="${NUVLO_SESSION_SCALE:-1}"
    if [[ "$scale" != 1 ]]; then
        run_in_wayland gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']" ||
            { echo "mutter's fractional scaling could not be switched on" >&2; return 1; }
    fi

    # One virtual monitor, or with one scale per output one monitor each, side by side.
    local monitors=() count
    count=$(tr , '\n' <<<"$scale" | wc -l)
    for _ in $(seq 1 "$count"); do monitors+=(--virtual-monitor 1920x1080); done
    # Ready once its start-up is complete, which it logs as its last step (every release says so
    # alike); with its own portal backend it has taken that name too by then. It takes 2 s here
    # mostly, but on a loaded machine (load 25 to 35 on 8 cores) about one start in ten stalls
    # for good right after its first messages: it forks to start the input method daemon and
    # runs code of its own in the child before the child's exec, and that child can hang there
    # (its threads' locks copied mid-use), the shell then waiting on the child's report pipe and
    # the child holding the shell's bus connection, name and all. Such a start is given 90 s,
    # then it and its children are killed and it starts again, once.
    local backends=(gnome)
    [[ -f /usr/share/xdg-desktop-portal/portals/gnome-shell.portal ]] && backends+=(gnome-shell)
    local shell attempt children
    for attempt in 1 2; do
        spawn_in_wayland gnome-shell --wayland --headless --no-x11 "${monitors[@]}" --wayland-display=wayland-0 \
            >>"$state/gnome-shell.log" 2>&1 &
        shell=$!
        NUVLO_STARTED_PIDS+=("$shell")
        wait_for 900 "$shell" "gnome-shell" grep -q '^GNOME Shell-Message: .*GNOME Shell started at' "$state/gnome-shell.log" &&
            break
        tail -n 40 "$state/gnome-shell.log" >&2
        ((attempt == 1)) && kill -0 "$shell" 2>/dev/null || return 1
        children=$(pgrep -P "$shell" | tr '\n' ' ')
        echo "gnome-shell stalled in its start (its threads waiting in:" \
            "$(for task in /proc/"$shell"/task/*; do cat "$task/wchan" 2>/dev/null; echo; done | sort | uniq -c | tr -s ' \n' ' ')" \
            "; its children: ${children:-none}); started again" >&2
        # shellcheck disable=SC2086
        kill -9 $children "$shell" 2>/dev/null
        local pid left
        for _ in $(seq 1 50); do
            left=0
            for pid in $children $shell; do kill -0 "$pid" 2>/dev/null && left=1; done
            ((left)) || break
            sleep 0.1
        done
    done
    if [[ " ${backends[*]} " == *" gnome-shell "* ]]; then
        wait_for 100 "$shell" "gnome-shell's portal backend" wayland_bus_name_owned org.gnome.Shell.Portal ||
            { tail -n 40 "$state/gnome-shell.log" >&2; return 1; }
    fi
    if [[ "$scale" != 1 ]]; then
        gnome_monitor_scale "$scale" || { tail -n 40 "$state/gnome-shell.log" >&2; return 1; }
    fi
    start_wayland_keyring "$state" || return 1
    start_wayland_portal "$state" "${backends[@]}"
}

# gnome_monitor_scale <scale>[,<scale>]: puts the GNOME session's monitors at those scales (one
# each, in mutter's order; the second to the right of the first, in points) through mutter's
# display configuration, as GNOME's own settings do: its current state names each monitor, its
# mode and the scales that mode supports (mutter takes only those; the nearest is asked for).
gnome_monitor_scale() {
    local wanted current serial
    IFS=, read -r -a wanted <<<"$1"
    local config=(--session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig)
    current=$(run_in_wayland gdbus call "${config[@]}" --method org.gnome.Mutter.DisplayConfig.GetCurrentState) ||
        { echo "mutter's display configuration cannot be read" >&2; return 1; }
    serial=$(sed -nE 's/^\(uint32 ([0-9]+),.*/\1/p' <<<"$current")
    # Each monitor: (('connector', 'vendor', 'product', 'serial'), [modes], {...}); its current mode
    # ('id', width, height, refresh, preferred scale, [supported scales], {... 'is-current': <true> ...}).
    local connectors modes
    mapfile -t connectors < <(grep -oE "\(\('[^']+', '[^']*', '[^']*', '[^']*'\), \[" <<<"$current" | cut -d"'" -f2)
    mapfile -t modes < <(grep -oE "\('[^']+', [0-9]+, [0-9]+, [0-9.]+, [0-9.]+, \[[^]]*\], \{[^}]*'is-current': <true>" <<<"$current")
    [[ -n "$serial" && ${#connectors[@]} -ge ${#wanted[@]} && ${#modes[@]} -ge ${#wanted[@]} ]] ||
        { echo "mutter's display state was not understood (${#wanted[@]} monitors wanted): $current" >&2; return 1; }
    local logical=() x=0 i mode width scale
    for i in "${!wanted[@]}"; do
        mode=$(cut -d"'" -f2 <<<"${modes[i]}")
        width=$(sed -E "s/^\('[^']+', ([0-9]+),.*/\1/" <<<"${modes[i]}")
        scale=$(sed -E 's/.*\[([^]]*)\].*/\1/' <<<"${modes[i]}" | tr -d ' ' | tr , '\n' |
            awk -v wanted="${wanted[i]}" '{ d = $1 - wanted; if (d < 0) d = -d; if (best == "" || d < bestd) { best = $1; bestd = d } } END { if (bestd < 0.01) print best }')
        [[ -n "$scale" ]] || { echo "mutter does not offer the scale ${wanted[i]} for ${connectors[i]}'s mode $mode: $current" >&2; return 1; }
        logical+=("($x, 0, $scale, uint32 0, $([[ $i == 0 ]] && echo true || echo false), [('${connectors[i]}', '$mode', @a{sv} {})])")
        x=$(awk -v x="$x" -v width="$width" -v scale="${wanted[i]}" 'BEGIN { printf "%d", x + width / scale }')
    done
    local joined
    joined=$(IFS=,; echo "${logical[*]}")
    run_in_wayland gdbus call "${config[@]}" --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 \
        "[$joined]" "@a{sv} {}" >/dev/null ||
        { echo "mutter did not take the scales $1" >&2; return 1; }
}

# The KDE Plasma session of the plasma tests: KWin without the rest of Plasma (no shell, no
# notification service, no tray host) on one virtual monitor of 1920x1080, with the KDE portal
# backend, as the session's user. KWin holds the desktop's global shortcuts (kglobalaccel) on the
# session's bus, so the bus comes first, with the Wayland socket's name known ahead. The KDE
# backend stores a screenshot in the user's Pictures folder before handing it over and answers
# "cancelled" when that folder is missing: the session's home has one, as a desktop login makes
# it. The keyring and the portal's frontend as in start_sway.
start_plasma() {
    local state="$1"
    local program
    for program in kwin_wayland dbus-daemon dbus-send gnome-keyring-daemon setpriv; do
        needs_program "$program" "the plasma tests" || return 1
    done
    needs_libexec xdg-desktop-portal xdg-permission-store || return 1
    local backend
    backend=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service 2>/dev/null)
    [[ -n "$backend" && -x "$backend" ]] ||
        { echo "xdg-desktop-portal-kde is missing (needed for the plasma tests; scripts/bootstrap installs it)" >&2; return 1; }
    prepare_wayland_state "$state" || return 1
    mkdir -p "$state/home/Pictures"
    if ((EUID == 0)); then chown -R "$NUVLO_WAYLAND_USER:" "$state"; fi
    NUVLO_WAYLAND_ENV+=(XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-0)
    # KWin gives its restricted protocols (the tests' fake input among them) only to programs
    # whose desktop entry asks for them, and finds entries through KDE's application menu. KDE
    # Frameworks 6 read the menu Plasma's own session start names (plasma-applications.menu);
    # Frameworks 5 read Debian's kf5-applications.menu without being told.
    [[ -f /etc/xdg/menus/plasma-applications.menu ]] && NUVLO_WAYLAND_ENV+=(XDG_MENU_PREFIX=plasma-)
    start_wayland_bus "$state" org.freedesktop.impl.portal.PermissionStore || return 1
    start_wayland_keyring "$state" || return 1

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
    # KWin's Xwayland puts its socket in the shared X11 folder, which the session's user cannot
    # make; a machine that never ran an X server (or a fresh /tmp) has none.
    [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix || return 1
    # Scaled, the virtual screen keeps its 1920x1080 points at the scale's pixels. With one scale
    # per output, two virtual screens of 1920x1080 pixels, each put at its scale once KWin runs.
    local scale=() wanted=()
    IFS=, read -r -a wanted <<<"${NUVLO_SESSION_SCALE:-1}"
    if ((${#wanted[@]} > 1)); then
        needs_program kscreen-doctor "the plasma tests with several outputs" || return 1
        scale=(--output-count "${#wanted[@]}")
    elif [[ "${wanted[0]}" != 1 ]]; then
        scale=(--scale "${wanted[0]}")
    fi
    spawn_in_wayland "$kwin" --virtual --width 1920 --height 1080 "${scale[@]}" --xwayland --no-lockscreen --socket wayland-0 \
        >>"$state/kwin.log" 2>&1 &
    local started=$!
    NUVLO_STARTED_PIDS+=("$started")
    wait_for 150 "$started" "kwin_wayland" test -S "$state/runtime/wayland-0" || { cat "$state/kwin.log" >&2; return 1; }
    wait_for 150 "$started" "kwin_wayland's shortcuts" wayland_bus_name_owned org.kde.kglobalaccel || { cat "$state/kwin.log" >&2; return 1; }
    # The KDE portal's screenshots are KWin's screenshot service's, which KWin offers only while
    # it composites with OpenGL. KWin 5.27's virtual screen renders with OpenGL on Mesa's software
    # renderer anywhere; KWin 6's only on a DRM device (/dev/dri), and without one it draws with
    # QPainter and has no screenshot service, so no capture can work in the session.
    if ! wait_for 100 "$started" "KWin's screenshot service" wayland_bus_name_owned org.kde.KWin.ScreenShot2; then
        cat "$state/kwin.log" >&2
        echo "KWin offers no screenshot service (org.kde.KWin.ScreenShot2): it composites without OpenGL here$(
            [[ -e /dev/dri ]] || echo ", having no DRM device (/dev/dri) to render on")" >&2
        return 1
    fi
    if ((${#wanted[@]} > 1)); then
        plasma_output_scales "${wanted[@]}" || { cat "$state/kwin.log" >&2; return 1; }
    fi

    # The backend's dialogs are Qt windows of the session.
    spawn_in_wayland env QT_QPA_PLATFORM=wayland "$backend" >>"$state/portal-kde.log" 2>&1 &
    started=$!
    NUVLO_STARTED_PIDS+=("$started")
    wait_for 100 "$started" "xdg-desktop-portal-kde" wayland_bus_name_owned org.freedesktop.impl.portal.desktop.kde ||
        { cat "$state/portal-kde.log" >&2; return 1; }
    start_wayland_portal "$state" kde
}

# plasma_output_scales <scale>...: puts KWin's virtual outputs at those scales, one each, side by
# side in points, through KWin's output management as Plasma's display settings do, and waits
# until KWin reports that layout.
plasma_output_scales() {
    local settings=() x=0 i=0 scale width wanted=""
    for scale in "$@"; do
        settings+=(output.Virtual-$i.scale."$scale" output.Virtual-$i.position."$x",0)
        width=$(awk -v scale="$scale" 'BEGIN { printf "%d", 1920 / scale }')
        wanted="Virtual-$i .*Geometry: $x,0 $(awk -v scale="$scale" 'BEGIN { printf "%dx%d", 1920 / scale, 1080 / scale }')"
        x=$((x + width))
        i=$((i + 1))
    done
    run_in_wayland kscreen-doctor "${settings[@]}" >/dev/null 2>&1 ||
        { echo "KWin did not take the output scales $*" >&2; return 1; }
    for _ in $(seq 1 50); do
        run_in_wayland kscreen-doctor -o 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | grep -q "$wanted" && return 0
        sleep 0.1
    done
    echo "KWin's outputs did not come to the scales $*" >&2
    return 1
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
