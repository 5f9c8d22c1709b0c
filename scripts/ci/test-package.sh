#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh deb arm64, which fails on a lintian error)
# and installs each as a user would, with `apt-get install ./kelvarine_….deb` and apt's
# defaults, and nothing else, into brand-new minimal roots: the amd64 package into Debian 12,
# 13 and unstable, the arm64 package into Debian 12 for arm64, whose programs run under
# qemu-user. In each root, `kelvarine` from PATH must show the exact board on an X server of
# this machine (a private Xvfb, its socket bound into the root), captured and checked here,
# with the window class of its desktop entry, and a window manager's close request must end
# it with status 0 and no output; a purge must leave none of the package's files behind; and
# the suite's own desktop-file-validate and appstreamcli validate must pass on the package's
# files. Here, hardening-check must pass for the amd64 program.
#
#   scripts/ci/test-package.sh [SUITE|arm64 ...]    (default: bookworm trixie sid arm64)
#
# Each root is made under ${TMPDIR:-/var/tmp} and deleted afterwards; its first debootstrap
# and the packages its apt downloads are kept in $KELVARINE_CACHE/roots/. To run the arm64
# root's programs, binfmt_misc (mounted here first if it is not, and unmounted again) gets
# qemu-user-static's entry for arm64 for the time of the test, unless it has it. Needs root
# (sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bookworm trixie sid arm64)
kinds=()
for target in "${targets[@]}"; do
    case $target in
    arm64) [[ " ${kinds[*]} " == *" arm64 "* ]] || kinds+=(arm64) ;;
    *) [[ " ${kinds[*]} " == *" deb "* ]] || kinds+=(deb) ;;
    esac
done
bash scripts/package.sh "${kinds[@]}"

# kelvarine-xwin waits for the window, captures it and closes it as a window manager does,
# and kelvarine-check-board checks the capture; they run here, on the X server the roots'
# programs show on. hardening-check is devscripts'.
need_packages "${BUILD_PACKAGES[@]}" "${XWIN_PACKAGES[@]}" xvfb x11-utils devscripts
cmake -S . -B build-package-tools -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELVARINE_XTOOLS=ON -DKELVARINE_BENCHMARKS=OFF >/dev/null
cmake --build build-package-tools --parallel "$BUILD_JOBS" \
    --target kelvarine-xwin kelvarine-check-board >/dev/null
xwin=build-package-tools/kelvarine-xwin
# The window as app/Board.h states it.
source build-package-tools/board.env
title=$KELVARINE_WINDOW_TITLE

failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}

# package_of ARCH: the newest package of that architecture in dist/.
package_of() { ls -t dist/kelvarine_*_"$1".deb | head -n1; }

# hardening DEB [OPTION...]: hardening-check on the package's program: position
# independence, stack protector, FORTIFY, read-only relocations, immediate binding and
# control-flow protection (which it knows for x86-64 alone: --nocfprotection elsewhere).
hardening() {
    local deb=$1 unpacked report
    shift
    unpacked=$(mktemp -d)
    dpkg-deb -x "$deb" "$unpacked"
    if report=$(hardening-check "$@" "$unpacked/usr/bin/kelvarine" 2>/dev/null); then
        ok "hardening-check /usr/bin/kelvarine of $(basename "$deb"):$(sed -n 's/^ \(.*\): \(yes\|unknown\).*/ \1: \2;/p' <<<"$report" | tr -d '\n')"
    else
        fail "hardening-check /usr/bin/kelvarine of $(basename "$deb"): $report"
    fi
    rm -rf "$unpacked"
}

# binfmt_for_arm64 / binfmt_restore: qemu-user-static's arm64 entry in binfmt_misc, and the
# machine as it was found afterwards.
binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
binfmt=/proc/sys/fs/binfmt_misc
binfmt_for_arm64() {
    need_packages qemu-user-static
    if ! mountpoint -q "$binfmt"; then
        as_root mount -t binfmt_misc binfmt_misc "$binfmt"
        binfmt_mounted_here=1
    fi
    if [ ! -e "$binfmt/qemu-aarch64" ]; then
        as_root sh -c "cat /usr/lib/binfmt.d/qemu-aarch64.conf >$binfmt/register"
        binfmt_registered_here=1
    elif ! grep -qx enabled "$binfmt/qemu-aarch64"; then
        as_root sh -c "echo 1 >$binfmt/qemu-aarch64"
        binfmt_enabled_here=1
    fi
    echo "binfmt_misc runs arm64 programs with $(sed -n 's/^interpreter //p' "$binfmt/qemu-aarch64")"
}
binfmt_restore() {
    [ $binfmt_registered_here = 1 ] && as_root sh -c "echo -1 >$binfmt/qemu-aarch64"
    [ $binfmt_enabled_here = 1 ] && as_root sh -c "echo 0 >$binfmt/qemu-aarch64"
    [ $binfmt_mounted_here = 1 ] && as_root umount "$binfmt"
    binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
}

# shows_board WAIT: the window of the board's title on this X display shows the exact board
# (the window may be mapped before its first frame: the board has WAIT seconds more), with
# the window class kelvarine; then a close request.
shows_board() {
    local wait=$1 shown=0 verdict="no capture" shot
    shot=$(mktemp --suffix=.png)
    for _ in $(seq $((wait * 2))); do
        if verdict=$("$xwin" shot "$title" "$shot" 2>&1 &&
            build-package-tools/kelvarine-check-board "$shot" 2>&1); then
            shown=1
            break
        fi
        sleep 0.5
    done
    [ $shown = 1 ] && ok "the window shows the board: $verdict" ||
        fail "the window's picture: $verdict"
    cp "$shot" "build-package-tools/kelvarine-$label.png" 2>/dev/null || true
    rm -f "$shot"
    local class
    class=$(xprop -name "$title" WM_CLASS 2>&1)
    [ "$class" = 'WM_CLASS(STRING) = "kelvarine", "kelvarine"' ] &&
        ok "window class kelvarine, as the desktop entry says" || fail "window class: $class"
    "$xwin" close "$title"
}

# in_new_root SUITE DEB [ARCH]: the whole test of DEB in a brand-new root of SUITE.
in_new_root() {
    local suite=$1 deb=$2 arch=${3:-}
    # Under qemu-user every start takes longer.
    local wait=60
    [ -z "$arch" ] || wait=240
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-package.XXXXXX")
    debian_root "$suite" "$root" "$arch"
    local work=$root/root/kelvarine-test name
    name=$(basename "$deb")
    mkdir -p "$work"
    cp "$deb" scripts/internal/package-root.sh "$work/"
    echo "=== $name in a new Debian $suite root${arch:+ for $arch}:" \
        "$(in_root "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME, $(dpkg --print-architecture)"')"
    if ! in_root "$root" bash /root/kelvarine-test/package-root.sh install "/root/kelvarine-test/$name"; then
        failed=1
        return 0
    fi
    # This machine's X server, seen from the root through its socket.
    as_root mkdir -p "$root/tmp/.X11-unix"
    as_root mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    # As a user starts it, from PATH in a working directory of its own, with the runtime
    # folder a desktop session has (without one SDL 3 complains on standard error); its
    # process id is this machine's, since a root shares the process table.
    in_root "$root" env DISPLAY="$DISPLAY" sh -c 'cd "$(mktemp -d)" &&
        export XDG_RUNTIME_DIR="$(mktemp -d)" && echo $$ >/root/kelvarine-test/pid &&
        exec kelvarine >/root/kelvarine-test/out.txt 2>/root/kelvarine-test/err.txt' &
    local job=$!
    if "$xwin" wait "$title" "$wait"; then
        shows_board "$wait"
    else
        fail "no window titled $title within $wait s"
    fi
    local status=0
    if ! wait_ended "$job" "$wait"; then
        fail "kelvarine still runs $wait s after the close request"
        kill -9 "$(cat "$work/pid")" 2>/dev/null || true
    fi
    wait "$job" || status=$?
    local out err
    out=$(cat "$work/out.txt" 2>/dev/null) err=$(cat "$work/err.txt" 2>/dev/null)
    if [ "$status" = 0 ] && [ -z "$out" ] && [ -z "$err" ]; then
        ok "the close request ended it with status 0 and no output"
    else
        fail "after the close request: status $status, output '$out', errors '$err'"
    fi
    as_root umount "$root/tmp/.X11-unix"
    in_root "$root" bash /root/kelvarine-test/package-root.sh purge-and-validate \
        "/root/kelvarine-test/$name" || failed=1
    remove_root "$root"
    root=
}

root=
# shellcheck disable=SC2317,SC2329 # (the trap runs it)
cleanup() {
    stop_xvfb
    [ -z "$root" ] || remove_root "$root"
    binfmt_restore
}
trap cleanup EXIT
start_xvfb

for target in "${targets[@]}"; do
    case $target in
    arm64)
        label=bookworm-arm64
        binfmt_for_arm64
        in_new_root bookworm "$(package_of arm64)" arm64
        binfmt_restore
        hardening "$(package_of arm64)" --nocfprotection
        ;;
    *)
        label=$target
        in_new_root "$target" "$(package_of amd64)"
        ;;
    esac
done
[[ " ${kinds[*]} " != *" deb "* ]] || hardening "$(package_of amd64)"

[ $failed = 0 ] && echo "package: every check passed" || echo "package: some checks failed"
exit $failed
