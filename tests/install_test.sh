#!/usr/bin/env bash
# Installs the build into a scratch prefix, and its Debian package into a scratch root, and
# checks each as a desktop, a software centre and a user would see it: exactly the expected
# files, both validators clean, man pages that format without warnings and that mandoc's
# checker accepts, a package that lintian accepts, and an installed program that runs (also
# without a display).
#   tests/install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
id=org.orvane.Orvane
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expected=(
    bin/orvane
    bin/orvane-sim
    share/applications/$id.desktop
    share/icons/hicolor/scalable/apps/$id.svg
    share/doc/orvane/changelog.gz
    share/doc/orvane/copyright
    share/man/man1/orvane-sim.1.gz
    share/man/man1/orvane.1.gz
    share/metainfo/$id.metainfo.xml
)

check_tree() {
    local root=$1 what=$2
    local files
    files=$(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$files" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ] ||
        fail "$what holds other files than expected:"$'\n'"$files"
    echo "$what:"
    (cd "$root" && find . -type f -printf '  %P\n' | LC_ALL=C sort)

    local out
    out=$(desktop-file-validate "$root/share/applications/$id.desktop" 2>&1) ||
        fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    echo "  desktop-file-validate: no complaints"
    out=$(appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
    echo "  appstreamcli validate --no-net: $(echo "$out" | tr -s '\n' ' ')"
    for page in orvane orvane-sim; do
        local file=$root/share/man/man1/$page.1.gz
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
            fail "man $page: $out"
        [ -z "$out" ] || fail "man $page: $out"
        # mandoc's checker also reports what groff lets pass (unparsable dates, long lines).
        out=$(mandoc -T lint "$file" 2>&1) || fail "mandoc -T lint $page: $out"
        [ -z "$out" ] || fail "mandoc -T lint $page: $out"
    done
    echo "  man pages: no warnings from man, none from mandoc -T lint"

    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/orvane" --version 2>&1) ||
        fail "$root/bin/orvane --version ended with status $?: $out"
    [ "$out" = "orvane $version" ] || fail "$root/bin/orvane --version said: $out"
    echo "  $root/bin/orvane --version: $out"
    "$root/bin/orvane-sim" --help >/dev/null || fail "$root/bin/orvane-sim --help"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "installed into a prefix"

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null) || fail "cpack -G DEB"
deb=$(echo "$scratch"/package/*.deb)
[ -f "$deb" ] || fail "cpack made no package"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package $(basename "$deb"), Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins \
    libmosquitto1 libzip4 libsqlite3-0 fonts-dejavu-core fonts-liberation fonts-baekmuk; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "the package does not depend on $package"
done
# Every dependency must be a package that Debian has; apt can tell without installing.
policy=$(apt-cache policy fonts-baekmuk 2>/dev/null || true)
if [[ $policy == *"Candidate: "[0-9]* ]]; then
    out=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) ||
        fail "apt-get cannot install the package: $out"
    echo "  apt-get install --simulate: every dependency is installable"
else
    echo "  (apt has no package lists here: the dependencies were not looked up)"
fi
# Debian's own checker, at its default level (errors and warnings). It writes its findings on
# standard output; on standard error it only talks about itself ("running with root privileges").
out=$(lintian --fail-on error,warning "$deb" 2>"$scratch/lintian.err") ||
    fail "lintian: $out $(cat "$scratch/lintian.err")"
[ -z "$out" ] || fail "lintian: $out"
echo "  lintian: no errors, no warnings"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr" "the package unpacked into a scratch root (/usr)"
