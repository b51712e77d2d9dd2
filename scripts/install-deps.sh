#!/usr/bin/env bash
# Installs what building, running and testing Orvane needs on Debian, and only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev libkissfft-dev libzip-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    locales
    # The layout is checked under each default font a desktop may give (DejaVu is the one the
    # reference pictures are drawn with), and the file dialog names a filter in Korean: Baekmuk
    # is the smaller of Debian's two Korean fonts.
    fonts-dejavu-core fonts-liberation fonts-noto-core fonts-baekmuk
    clang-14 libclang-rt-14-dev
    # `cmake --build build --target format`, with the version whose output the sources are kept in.
    clang-format-14
    xvfb xauth time
    # bench/measure.sh watches for the window's map on the X display through XCB.
    libxcb1-dev
    # The install test: the validators of the desktop entry and the metainfo, man and mandoc to
    # format and check the man pages, lintian to check the package, and dpkg-shlibdeps with the
    # file utility it runs, which find the package's library dependencies.
    desktop-file-utils appstream man-db mandoc lintian dpkg-dev file
    # The exports read back by the tools their users open them with: sigrok-cli for the sigrok
    # session and the samples CSV, Python's pandas for the CSV one-liner the README gives,
    # numpy for the spectrum and the statistics over frames worked out beside ours.
    sigrok-cli python3-pandas python3-numpy
    # The control port driven as lab scripts drive a bench scope: VISA in pure Python.
    python3-pyvisa python3-pyvisa-py
    # The frame log: SQLite's library, and its sqlite3 command that the tests read the log with.
    libsqlite3-dev sqlite3
    # Publishing to a broker: the MQTT client library, and the broker and its clients that the
    # tests start on a loopback port.
    libmosquitto-dev mosquitto mosquitto-clients
    # The accessibility test reads the window as a screen reader does, on a private bus.
    at-spi2-core python3-pyatspi dbus
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# The number tests also run under a locale that writes decimal commas, and the names typed on the
# command line under one whose capital I is not the capital of i: those not listed by locale -a
# are missing too.
missing_locales=()
for loc in de_DE tr_TR; do
    locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8\$" || missing_locales+=("$loc")
done
need_locale=0
[ ${#missing_locales[@]} -eq 0 ] || need_locale=1

# Without root and without sudo nothing can be installed from here: say what to run as root
# instead of failing on the first command that is not there.
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1 &&
    { [ ${#missing[@]} -gt 0 ] || [ "$need_locale" -eq 1 ]; }; then
    {
        echo "install-deps.sh: packages are missing, and this account is not root and has no sudo."
        echo "Run this script as root (for instance: su -c '$0'), or, as root:"
        [ ${#missing[@]} -eq 0 ] || echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
        for loc in "${missing_locales[@]}"; do
            echo "  sed -i 's/^# *\($loc.UTF-8 UTF-8\)/\1/' /etc/locale.gen"
        done
        [ "$need_locale" -eq 0 ] || echo "  locale-gen"
    } >&2
    exit 1
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for loc in "${missing_locales[@]}"; do
    as_root sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
done
[ "$need_locale" -eq 0 ] || as_root locale-gen >/dev/null
