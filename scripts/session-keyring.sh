# Sourced by run.sh: a desktop keychain for the register where no desktop session runs.
#
# start_session_keyring DIR: when no session bus runs (no DBUS_SESSION_BUS_ADDRESS and no
# $XDG_RUNTIME_DIR/bus), starts a private session bus (dbus-daemon, which starts no services of
# its own) with gnome-keyring's secret service on it and exports DBUS_SESSION_BUS_ADDRESS for the
# programs started after it. The keyring's files stay in DIR (0700) between runs, unlocked with a
# password made at the first run and kept in DIR/password (0600); the bus socket lives in a
# temporary folder of its own. Where a session bus runs, it does nothing. When the bus or the
# keyring does not come up it says so and leaves the register to its file fallback.
# stop_session_keyring: stops both by their ids and removes the temporary folder.

session_keyring_pids=()
session_keyring_runtime=""
session_keyring_cmd=()

# The environment of both daemons, nothing of the caller's session: their own home and runtime
# folders, and no bus but the private one once that is up. A plain command (not a function) in
# the background, so that $! is the daemon itself and stopping it by that id stops it.
session_keyring_env() {
    local dir=$1
    session_keyring_cmd=(env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$session_keyring_runtime"
        XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache")
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        session_keyring_cmd+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
    fi
}

session_keyring_answers() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"
}

start_session_keyring() {
    local dir=$1 pid address="" password
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] ||
        { [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; }; then
        return 0
    fi
    mkdir -p "$dir"
    chmod 700 "$dir"
    if [ ! -s "$dir/password" ]; then
        (umask 077 && openssl rand -hex 16 >"$dir/password")
    fi
    password=$(<"$dir/password")
    session_keyring_runtime=$(mktemp -d "${TMPDIR:-/tmp}/zelvik-bus-XXXXXX")
    cat >"$session_keyring_runtime/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$session_keyring_runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    session_keyring_env "$dir"
    "${session_keyring_cmd[@]}" dbus-daemon --config-file="$session_keyring_runtime/bus.conf" \
        --nofork --nopidfile --print-address=1 >"$session_keyring_runtime/address" \
        2>"$dir/bus.log" &
    pid=$!
    session_keyring_pids+=("$pid")
    for _ in $(seq 1 100); do
        address=$(head -n1 "$session_keyring_runtime/address" 2>/dev/null || true)
        if [ -n "$address" ] || ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ -z "$address" ]; then
        echo "No session bus could be started (see $dir/bus.log): credentials go to the file." >&2
        stop_session_keyring
        return 0
    fi
    export DBUS_SESSION_BUS_ADDRESS=$address
    # --foreground keeps the daemon the process started here; the password on its input
    # unlocks the login keyring (at the first run: creates it).
    session_keyring_env "$dir"
    printf '%s' "$password" | "${session_keyring_cmd[@]}" gnome-keyring-daemon --foreground \
        --unlock --components=secrets >"$dir/keyring.log" 2>&1 &
    pid=$!
    session_keyring_pids+=("$pid")
    for _ in $(seq 1 100); do
        if session_keyring_answers; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "The keyring did not start (see $dir/keyring.log): credentials go to the file." >&2
    stop_session_keyring
    unset DBUS_SESSION_BUS_ADDRESS
    return 0
}

stop_session_keyring() {
    local i
    # The keyring first, then the bus it is on.
    for ((i = ${#session_keyring_pids[@]} - 1; i >= 0; i--)); do
        kill "${session_keyring_pids[i]}" 2>/dev/null || true
        wait "${session_keyring_pids[i]}" 2>/dev/null || true
    done
    session_keyring_pids=()
    if [ -n "$session_keyring_runtime" ]; then
        rm -rf "$session_keyring_runtime"
        session_keyring_runtime=""
    fi
}
