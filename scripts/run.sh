#!/usr/bin/env bash
# A newcomer's first run: installs what is missing, builds, starts the three test peers on
# loopback and the register against them, each with a data directory of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
preset="${PRESET:-debug}"
cmake --preset "$preset" >/dev/null
# The register and its three peers only: the tests and benchmarks are scripts/test.sh's.
run_targets=(zelvik-pos backoffice-sim printer-sink terminal-sim)
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" --target "${run_targets[@]}"
bin="$PWD/build/$preset"
source scripts/session-keyring.sh

run_dir="${ZELVIK_RUN_DIR:-$PWD/build/run}"
mkdir -p "$run_dir"/{register,backoffice,printer}
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_session_keyring
}
trap cleanup EXIT INT TERM

# Starts a peer in the background and waits for its ready line, which it leaves in $ready.
ready=""
start_peer() {
    local name=$1 log=$2
    shift 2
    "$bin/tools/$name/$name" "$@" >"$log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 1 150); do
        if ! kill -0 "$pid" 2>/dev/null; then
            return 1
        fi
        if grep -q "listening" "$log" 2>/dev/null; then
            ready=$(grep -m1 "listening" "$log")
            return 0
        fi
        sleep 0.1
    done
    echo "$name did not start; see $log" >&2
    return 1
}

start_peer backoffice-sim "$run_dir/backoffice.log" --port 0 --data "$run_dir/backoffice"
bo_line=$ready
# The printer and the terminal take the ports the register's setup offers when they are free.
pr_charset=windows-1250
start_peer printer-sink "$run_dir/printer.log" --port 9100 --out "$run_dir/printer" --charset $pr_charset ||
    start_peer printer-sink "$run_dir/printer.log" --port 0 --out "$run_dir/printer" --charset $pr_charset
pr_line=$ready
start_peer terminal-sim "$run_dir/terminal.log" --port 1500 --log "$run_dir/terminal-frames.log" ||
    start_peer terminal-sim "$run_dir/terminal.log" --port 0 --log "$run_dir/terminal-frames.log"
te_line=$ready

bo_url=$(sed -E 's/.*(https:\/\/[^ ]+).*/\1/' <<<"$bo_line")
bo_ca=$(sed -E 's/.*ca=([^ ]+).*/\1/' <<<"$bo_line")
pr_port=$(sed -E 's/.*127\.0\.0\.1:([0-9]+).*/\1/' <<<"$pr_line")
te_port=$(sed -E 's/.*127\.0\.0\.1:([0-9]+).*/\1/' <<<"$te_line")

cat <<INFO
Back office:   $bo_url (certificate authority $bo_ca; what the register sent: $run_dir/backoffice)
Printer:       127.0.0.1:$pr_port (decoded receipts: $run_dir/printer/job-*.txt)
Card terminal: 127.0.0.1:$te_port (frames: $run_dir/terminal-frames.log)
INFO
# The register's data directory is kept between runs: the first run asks for the language and
# the activation, every later one synchronises and goes straight to the PIN screen.
if [ ! -e "$run_dir/register/data.db" ]; then
    cat <<FIRST
First run:     choose a language, then "Activate your device" with the demo sign-in:
                 user demo@zelvik.example, password demo, activation code DEMO2026
FIRST
else
    echo "Later run:     the register synchronises and shows the PIN screen ($run_dir/register)."
fi
echo "Employee PINs: 1234 Ana Novak (manager), 1111 Marko Kovač, 2222 Špela Žagar"

# Without a display the register runs as an ordinary X11 window on a virtual display of its own:
# TigerVNC's Xvnc, reachable on loopback only, behind a password made for this run, and with an X
# cookie so that no other local user's program can draw on it.
display_free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
start_virtual_display() {
    local vnc_dir="$run_dir/vnc" n=1 port=5901 password pid
    mkdir -p "$vnc_dir"
    chmod 700 "$vnc_dir"
    password=$(openssl rand -base64 6)
    (umask 077 && vncpasswd -f <<<"$password" >"$vnc_dir/passwd" && : >"$vnc_dir/Xauthority")
    for _ in $(seq 1 20); do
        while ! display_free "$n"; do n=$((n + 1)); done
        port=$((port > 5900 + n ? port : 5900 + n))
        while port_taken "$port"; do port=$((port + 1)); done
        xauth -q -f "$vnc_dir/Xauthority" add ":$n" MIT-MAGIC-COOKIE-1 "$(openssl rand -hex 16)"
        Xvnc ":$n" -localhost -nolisten tcp -rfbport "$port" -SecurityTypes VncAuth \
            -PasswordFile "$vnc_dir/passwd" -auth "$vnc_dir/Xauthority" \
            -geometry 960x720 -depth 24 -desktop "Zelvik POS" >"$run_dir/xvnc.log" 2>&1 &
        pid=$!
        for _ in $(seq 1 50); do
            if ! kill -0 "$pid" 2>/dev/null; then
                break
            fi
            if [ -e "/tmp/.X11-unix/X$n" ] && port_taken "$port"; then
                pids+=("$pid")
                export DISPLAY=":$n" XAUTHORITY="$vnc_dir/Xauthority" QT_QPA_PLATFORM=xcb
                cat <<VNC
No display: the register runs on the virtual display $DISPLAY, served by VNC on 127.0.0.1:$port only.
Connect:       vncviewer -passwd $vnc_dir/passwd 127.0.0.1::$port   (password: $password)
From elsewhere: ssh -L $port:127.0.0.1:$port THIS_HOST, then connect to 127.0.0.1::$port
VNC
                return 0
            fi
            sleep 0.1
        done
        # Someone took the display or the port meanwhile: go on to the next ones.
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        n=$((n + 1))
        port=$((port + 1))
    done
    echo "Could not start Xvnc; see $run_dir/xvnc.log" >&2
    return 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    start_virtual_display
fi
# Without a desktop session the register's credentials would go to the file fallback: give it a
# keychain of its own, kept beside its data directory.
start_session_keyring "$run_dir/keyring"
if [ ${#session_keyring_pids[@]} -gt 0 ]; then
    echo "Keychain:      gnome-keyring on a private session bus, its files in $run_dir/keyring"
fi

"$bin/zelvik-pos" --data-dir "$run_dir/register" --backoffice-url "$bo_url" \
    --backoffice-ca "$bo_ca" --pos-terminal "127.0.0.1:$te_port" \
    --printer "127.0.0.1:$pr_port" --printer-charset $pr_charset "$@" &
pids+=($!)
wait "${pids[-1]}"
