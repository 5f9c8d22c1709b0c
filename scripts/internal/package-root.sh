#!/usr/bin/env bash
# The part of scripts/ci/test-package.sh that runs inside the new Debian root, as root:
#   package-root.sh /path/to/kelvarine_….deb
# kelvarine-xwin and check_board_png.py lie beside this script. Ends with status 0 only
# when every check passed; each check prints one line.
set -euo pipefail
deb=$1
here=$(dirname "$0")
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=600 -q -y)
failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}

"${apt[@]}" update >/tmp/apt.log 2>&1 || {
    tail -n 20 /tmp/apt.log
    exit 1
}
# As a user installs it: with its dependencies and the packages it recommends.
if "${apt[@]}" install "$deb" >>/tmp/apt.log 2>&1; then
    ok "apt-get install ./$(basename "$deb")"
else
    tail -n 20 /tmp/apt.log
    echo "FAIL  apt-get install ./$(basename "$deb")"
    exit 1
fi
dpkg-query -W -f='${Status}\n' libdecor-0-plugin-1-cairo 2>/dev/null | grep -q 'install ok installed' &&
    ok "libdecor's plugin came with it" || fail "libdecor-0-plugin-1-cairo is not installed"

# What a desktop has and the checks need: an X server with Mesa's GL, xprop, the validators,
# Python for the picture check, and kelvarine-xwin's libraries.
"${apt[@]}" install --no-install-recommends xvfb libgl1-mesa-dri libglx-mesa0 x11-utils \
    desktop-file-utils appstream python3 libpng16-16 libx11-6 >>/tmp/apt.log 2>&1 || {
    tail -n 20 /tmp/apt.log
    exit 1
}

# The installed files, for the checks and for the purge.
mapfile -t files < <(dpkg-query -L kelvarine | while read -r path; do
    [ -d "$path" ] || echo "$path"
done)
echo "      the package installed ${#files[@]} files"

program=$(command -v kelvarine || true)
[ "$program" = /usr/bin/kelvarine ] && ok "kelvarine on PATH is /usr/bin/kelvarine" ||
    fail "kelvarine on PATH: '${program}'"

desktop=/usr/share/applications/kelvarine.desktop
metainfo=$(printf '%s\n' "${files[@]}" | grep '^/usr/share/metainfo/.*\.metainfo\.xml$' || true)
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    ok "desktop-file-validate $desktop"
else
    fail "desktop-file-validate $desktop: $out"
fi
if [ -n "$metainfo" ] && out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    ok "appstreamcli validate $metainfo"
else
    fail "appstreamcli validate '${metainfo}': $out"
fi
for size in 16x16 32x32 48x48 128x128 256x256 512x512 scalable; do
    ls /usr/share/icons/hicolor/$size/apps/kelvarine.* >/dev/null 2>&1 ||
        fail "no $size icon in hicolor"
done
grep -qx 'Icon=kelvarine' "$desktop" && grep -qx 'StartupWMClass=kelvarine' "$desktop" ||
    fail "$desktop does not name the icon and window class kelvarine"

# The program on an X server, from a working directory of its own, as a user starts it.
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$ready" ] && break
    sleep 0.1
done
export DISPLAY=:$(head -n1 "$ready")
cd "$(mktemp -d)"
kelvarine >out.txt 2>err.txt &
pid=$!
if "$here/kelvarine-xwin" wait Kelvarine 60; then
    # The window may be mapped before its first frame is drawn: the board has 30 s to show.
    shown=0 verdict="no capture"
    for _ in $(seq 60); do
        if verdict=$("$here/kelvarine-xwin" shot Kelvarine shot.png 2>&1 &&
            python3 -B "$here/check_board_png.py" shot.png 2>&1); then
            shown=1
            break
        fi
        sleep 0.5
    done
    [ $shown = 1 ] && ok "the window shows the board: $verdict" ||
        fail "the window's picture: $verdict"
    class=$(xprop -name Kelvarine WM_CLASS 2>&1)
    [ "$class" = 'WM_CLASS(STRING) = "kelvarine", "kelvarine"' ] &&
        ok "window class kelvarine, as the desktop entry says" || fail "window class: $class"
    "$here/kelvarine-xwin" close Kelvarine
else
    fail "no window titled Kelvarine"
fi
status=0
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "kelvarine still runs 60 s after the close request"
    kill -9 "$pid"
fi
wait "$pid" || status=$?
if [ "$status" = 0 ] && [ ! -s out.txt ] && [ ! -s err.txt ]; then
    ok "the close request ended it with status 0 and no output"
else
    fail "after the close request: status $status, output '$(cat out.txt)', errors '$(cat err.txt)'"
fi
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true

# A purge takes every file of the package away, and its own folders.
if "${apt[@]}" purge kelvarine >>/tmp/apt.log 2>&1; then
    left=()
    for path in "${files[@]}" /usr/share/doc/kelvarine; do
        [ -e "$path" ] && left+=("$path")
    done
    [ ${#left[@]} -eq 0 ] && ok "apt-get purge kelvarine left none of its ${#files[@]} files" ||
        fail "left after the purge: ${left[*]}"
else
    tail -n 20 /tmp/apt.log
    fail "apt-get purge kelvarine"
fi
[ $failed = 0 ] && echo "package: every check passed" || echo "package: some checks failed"
exit $failed
