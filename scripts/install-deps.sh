#!/usr/bin/env bash
# Installs the Debian packages Quorvendale needs to build, run and test.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libqt6sql6-odbc libqt6sql6-sqlite
    libqt6sql6-psql odbc-postgresql libpq-dev
    unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev
    postgresql postgresql-contrib odbc-postgresql
    libsodium-dev
    libcsv-dev libxlsxwriter-dev libzip-dev
    libical-dev python3-icalendar
    iso-codes
    fonts-liberation fonts-dejavu-core
    xvfb xauth
    clang-format clang libclang-rt-14-dev lld
    qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
    dpkg-dev lintian appstream desktop-file-utils
    dbus at-spi2-core python3-pyatspi
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
