#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh deb arm64, each in a Debian 11 root, where
# the hardening is proven from the program and lintian's errors and warnings fail), and the
# previous version's packages from a scratch commit of this clone's HEAD with a lower
# version (build-package-previous/). Each package is installed as a user would, with
# `apt-get install ./kelvarine_….deb` and apt's defaults, and nothing else, into brand-new
# minimal roots side by side: the amd64 package into Debian 11, 12, 13 and unstable, the
# arm64 package into Debian 11 and 12 for arm64, whose programs run under qemu-user. In
# each root, `kelvarine` from PATH must show the exact board on an X server of this machine
# (a private Xvfb for each root, its socket bound into the root), captured and checked
# here, with the window class of its desktop entry, and a window manager's close request
# must end it with status 0 and no output; a purge must leave none of the package's files
# behind; the suite's own desktop-file-validate and appstreamcli validate must pass on the
# package's files; an upgrade from the previous version's package must leave every file as
# the package has it (dpkg --verify) and its purge nothing. The amd64 roots of Debian 12,
# 13 and unstable run their lintian on both packages (Debian 11's ran in the build roots).
# Here, hardening-check must pass for both programs: all it checks but the control-flow
# check, which on amd64 must say exactly "no, not found!" (the start files and C library
# of every Debian carry no IBT or shadow-stack mark, so neither can the program) and
# which knows x86-64 alone.
#
#   scripts/ci/test-package.sh [SUITE|SUITE-arm64 ...]
#   (default: bullseye bookworm trixie sid bullseye-arm64 bookworm-arm64)
#
# Each root is made under ${TMPDIR:-/var/tmp} and deleted afterwards; its tarball
# (mmdebstrap --mode=unshare) and the packages its apt downloads are kept in
# $KELVARINE_CACHE/roots/. Each root's
# output goes to build-package-tools/root-TARGET.log and is shown when all have ended; the
# last capture of each is kept as build-package-tools/kelvarine-TARGET.png. To run the
# arm64 roots' programs, binfmt_misc (mounted here first if it is not, and unmounted again)
# gets qemu-user-static's entry for arm64 for the time of the test, unless it has it.
# Needs root (sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bullseye bookworm trixie sid bullseye-arm64 bookworm-arm64)
kinds=()
for target in "${targets[@]}"; do
    case $target in
    *-arm64) [[ " ${kinds[*]} " == *" arm64 "* ]] || kinds+=(arm64) ;;
    *-*)
        echo "usage: scripts/ci/test-package.sh [SUITE|SUITE-arm64 ...]" >&2
        exit 2
        ;;
    *) [[ " ${kinds[*]} " == *" deb "* ]] || kinds+=(deb) ;;
    esac
done
need_packages git qemu-user-static devscripts "${BUILD_PACKAGES[@]}" "${XWIN_PACKAGES[@]}" \
    xvfb x11-utils
tools=build-package-tools
mkdir -p "$tools"

# binfmt_for_arm64 / binfmt_restore: qemu-user-static's arm64 entry in binfmt_misc, and the
# machine as it was found afterwards.
binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
binfmt=/proc/sys/fs/binfmt_misc
binfmt_for_arm64() {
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
# shellcheck disable=SC2317,SC2329 # (the trap runs it)
binfmt_restore() {
    [ "$binfmt_registered_here" = 1 ] && as_root sh -c "echo -1 >$binfmt/qemu-aarch64"
    [ "$binfmt_enabled_here" = 1 ] && as_root sh -c "echo 0 >$binfmt/qemu-aarch64"
    [ "$binfmt_mounted_here" = 1 ] && as_root umount "$binfmt"
    binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
}
trap binfmt_restore EXIT
[[ " ${kinds[*]} " != *" arm64 "* ]] || binfmt_for_arm64

# The previous version: a scratch commit on this clone's HEAD whose version is one lower
# (its last nonzero number less one, the numbers after it 99) and whose change log is that
# version's entry alone, committed with fixed names and times so that it is the same
# commit every time and its packages are built once.
previous=build-package-previous
make_previous() {
    local version lower date epoch
    [ -d "$previous/.git" ] || git clone -q --no-hardlinks . "$previous"
    git -C "$previous" fetch -q "$PWD" HEAD
    git -C "$previous" checkout -q -f --detach FETCH_HEAD
    git -C "$previous" clean -q -fdx -e '/build-package*' -e /dist
    version=$(project_version)
    lower=$(awk -F. '{ for (i = NF; i > 0 && $i == 0; i--); if (i == 0) exit 1; $i--;
        for (j = i + 1; j <= NF; j++) $j = 99; out = $1; for (j = 2; j <= NF; j++) out = out "." $j; print out }' <<<"$version") || {
        echo "No version below $version" >&2
        return 1
    }
    date=$(sed -n "s/^## $version (\(.*\))$/\1/p" CHANGELOG.md)
    set_project_version "$previous" "$lower"
    { sed '/^## /,$d' CHANGELOG.md &&
        printf '## %s (%s)\n\n- The release before %s, for the package test'"'"'s upgrade.\n' \
            "$lower" "$date" "$version"; } >"$previous/CHANGELOG.md"
    epoch=$(($(git log -1 --format=%ct) - 86400))
    GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
        git -C "$previous" -c user.name="The package test" -c user.email=test@kelvarine.org \
        commit -q -a -m "The version before $version, for the upgrade test"
    echo "The previous version: $lower, commit $(git -C "$previous" rev-parse --short HEAD) in $previous"
}
make_previous

# kelvarine-xwin waits for the window, captures it and closes it as a window manager does,
# and kelvarine-check-board checks the capture; they run here, on the X servers the roots'
# programs show on. They are built, and every root's tarball made, while the packages are
# built.
build_tools() {
    cmake -S . -B "$tools" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DKELVARINE_XTOOLS=ON -DKELVARINE_BENCHMARKS=OFF >/dev/null &&
        cmake --build "$tools" --parallel "$BUILD_JOBS" \
            --target kelvarine-xwin kelvarine-check-board >/dev/null
}
build_tools >"$tools/tools.log" 2>&1 &
helpers=($!)
suite_of() { echo "${1%-arm64}"; }
arch_of() { [[ $1 == *-arm64 ]] && echo arm64 || true; }
for target in "${targets[@]}"; do
    root_tarball "$(suite_of "$target")" "$(arch_of "$target")" >"$tools/tarball-$target.log" 2>&1 &
    helpers+=($!)
done
status=0
KELVARINE_PACKAGE_ALSO=$previous bash scripts/package.sh "${kinds[@]}" || status=$?
for job in "${helpers[@]}"; do
    wait "$job" || status=1
done
if [ $status != 0 ]; then
    cat "$tools"/tools.log "$tools"/tarball-*.log
    echo "package: the packages, the tools or the roots' tarballs could not be made"
    exit 1
fi
xwin=$tools/kelvarine-xwin
# The window as app/Board.h states it.
source build-package-tools/board.env
title=$KELVARINE_WINDOW_TITLE

failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}

# package_of DIST ARCH: the package of that architecture in DIST.
package_of() { ls "$1"/kelvarine_*_"$2".deb; }
own=$(dpkg --print-architecture)
current_amd64='' previous_amd64='' current_arm64='' previous_arm64=
if [[ " ${kinds[*]} " == *" deb "* ]]; then
    current_amd64=$(package_of dist "$own")
    previous_amd64=$(package_of "$previous/dist" "$own")
fi
if [[ " ${kinds[*]} " == *" arm64 "* ]]; then
    current_arm64=$(package_of dist arm64)
    previous_arm64=$(package_of "$previous/dist" arm64)
fi

# hardening DEB ARCH: hardening-check on the package's program: position independence,
# stack protector, FORTIFY, read-only relocations, immediate binding (and stack-clash
# protection, which it cannot tell in so small a program: its "unknown" passes), every one
# passed; control-flow protection on amd64 exactly "no, not found!", elsewhere left out.
hardening() {
    local deb=$1 arch=$2 unpacked report status=0 rest cf
    unpacked=$(mktemp -d)
    dpkg-deb -x "$deb" "$unpacked"
    report=$(LC_ALL=C hardening-check --nocfprotection "$unpacked/usr/bin/kelvarine" 2>&1) || status=$?
    rm -rf "$unpacked"
    rest=$(grep -v '^ Control flow integrity: ' <<<"$report" | tail -n +2)
    cf=$(sed -n 's/^ Control flow integrity: //p' <<<"$report")
    if [ $status = 0 ] && { [ "$arch" != amd64 ] || [ "$cf" = 'no, not found! (ignored)' ]; }; then
        local passed
        passed=$(sed -n 's/^ \(.*\): \(yes\|unknown\).*/\1: \2/p' <<<"$rest")
        [ "$arch" != amd64 ] || passed+=$'\n'"Control flow integrity: ${cf% (ignored)}"
        ok "hardening-check /usr/bin/kelvarine of $(basename "$deb"): $(paste -sd ';' <<<"$passed" | sed 's/;/; /g')"
    else
        fail "hardening-check /usr/bin/kelvarine of $(basename "$deb") (status $status): $report"
    fi
}
[ -z "$current_amd64" ] || hardening "$current_amd64" "$own"
[ -z "$current_arm64" ] || hardening "$current_arm64" arm64

# shows_board LABEL WAIT: the window of the board's title on this X display shows the
# exact board (the window may be mapped before its first frame: the board has WAIT seconds
# more), with the window class kelvarine; then a close request.
shows_board() {
    local label=$1 wait=$2 shown=0 verdict="no capture" shot
    shot=$(mktemp --suffix=.png)
    for _ in $(seq $((wait * 2))); do
        if verdict=$("$xwin" shot "$title" "$shot" 2>&1 &&
            "$tools/kelvarine-check-board" "$shot" 2>&1); then
            shown=1
            break
        fi
        sleep 0.5
    done
    [ $shown = 1 ] && ok "the window shows the board: $verdict" ||
        fail "the window's picture: $verdict"
    cp "$shot" "$tools/kelvarine-$label.png" 2>/dev/null || true
    rm -f "$shot"
    local class
    class=$(LC_ALL=C xprop -name "$title" WM_CLASS 2>&1)
    [ "$class" = 'WM_CLASS(STRING) = "kelvarine", "kelvarine"' ] &&
        ok "window class kelvarine, as the desktop entry says" || fail "window class: $class"
    "$xwin" close "$title"
}

# test_root TARGET: the whole test of TARGET's package in a brand-new root of its suite,
# on an X server of its own. Its status is 0 when every check passed.
test_root() {
    local target=$1 suite arch deb old wait=60 name
    failed=0
    suite=$(suite_of "$target") arch=$(arch_of "$target")
    if [ "$arch" = arm64 ]; then
        deb=$current_arm64 old=$previous_arm64
        # Under qemu-user every start takes longer.
        wait=240
    else
        deb=$current_amd64 old=$previous_amd64
    fi
    name=$(basename "$deb")
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-package.XXXXXX")
    trap 'stop_xvfb || true; remove_root "$root" || true' EXIT
    start_xvfb
    debian_root "$suite" "$root" "$arch"
    local work=$root/root/kelvarine-test inside=/root/kelvarine-test
    mkdir -p "$work"
    cp "$deb" "$old" scripts/internal/package-root.sh "$work/"
    echo "=== $name in a new Debian $suite root${arch:+ for $arch}:" \
        "$(in_root "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME, $(dpkg --print-architecture)"')"
    in_root "$root" bash "$inside/package-root.sh" install "$inside/$name" || return 1
    # As a user starts it, from PATH in a working directory of its own, with the runtime
    # folder a desktop session has (without one SDL 3 complains on standard error), on
    # this machine's X server, seen from the root through its socket.
    ROOT_BINDS=/tmp/.X11-unix in_root "$root" env DISPLAY="$DISPLAY" sh -c 'cd "$(mktemp -d)" &&
        export XDG_RUNTIME_DIR="$(mktemp -d)" &&
        exec kelvarine >/root/kelvarine-test/out.txt 2>/root/kelvarine-test/err.txt' &
    local job=$!
    if "$xwin" wait "$title" "$wait"; then
        shows_board "$target" "$wait"
    else
        fail "no window titled $title within $wait s"
    fi
    local status=0
    if ! wait_ended "$job" "$wait"; then
        fail "kelvarine still runs $wait s after the close request"
        # (in_root's namespaces end, with every process in them, when their first ends.)
        kill -9 $(ps -o pid= --ppid "$job") 2>/dev/null || true
    fi
    wait "$job" || status=$?
    local out err
    out=$(cat "$work/out.txt" 2>/dev/null) err=$(cat "$work/err.txt" 2>/dev/null)
    if [ "$status" = 0 ] && [ -z "$out" ] && [ -z "$err" ]; then
        ok "the close request ended it with status 0 and no output"
    else
        fail "after the close request: status $status, output '$out', errors '$err'"
    fi
    in_root "$root" bash "$inside/package-root.sh" purge-and-validate "$inside/$name" || failed=1
    in_root "$root" bash "$inside/package-root.sh" upgrade "$inside/$(basename "$old")" \
        "$inside/$name" || failed=1
    # Debian 11's lintian ran where the packages were built; an arm64 package is linted in
    # the amd64 root of its suite.
    if [ -z "$arch" ] && [ "$suite" != bullseye ]; then
        local debs=("$inside/$name")
        [ -z "$current_arm64" ] || {
            cp "$current_arm64" "$work/"
            debs+=("$inside/$(basename "$current_arm64")")
        }
        in_root "$root" bash "$inside/package-root.sh" lint "${debs[@]}" || failed=1
    fi
    return $failed
}

# Every root at once, each into its log.
jobs=()
for target in "${targets[@]}"; do
    (test_root "$target") >"$tools/root-$target.log" 2>&1 &
    jobs+=($!)
done
failed_roots=()
for i in "${!targets[@]}"; do
    wait "${jobs[$i]}" || failed_roots+=("${targets[$i]}")
done
for target in "${targets[@]}"; do
    cat "$tools/root-$target.log"
done
[ ${#failed_roots[@]} -eq 0 ] || {
    echo "FAIL  the roots of ${failed_roots[*]} (logs: $tools/root-TARGET.log)"
    failed=1
}

[ $failed = 0 ] && echo "package: every check passed" || echo "package: some checks failed"
exit $failed
