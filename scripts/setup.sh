#!/usr/bin/env bash
# Installs the Debian packages the register, its tests and its tools use.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-connectivity-dev qt6-httpserver-dev qt6-websockets-dev qt6-qpa-plugins
    libsqlite3-dev sqlite3 libqrencode-dev qtkeychain-qt6-dev
    fonts-croscore fonts-dejavu-core
    tigervnc-standalone-server tigervnc-tools xauth
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    openssl
    dbus-daemon dbus-bin gnome-keyring libsecret-1-0
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The downloaded packages are no longer needed once installed; the builds want the disk.
$SUDO apt-get clean
