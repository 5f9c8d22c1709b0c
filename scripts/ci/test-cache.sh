#!/usr/bin/env bash
# Two runs that share one empty cache ($KELVARINE_CACHE), started together, must both
# succeed, and each thing they put there must be made once: the other run waits for it and
# takes it. The runs are scripts/internal/cache-steps.sh, which takes every kind of step by
# which the scripts fill the cache (a root's tarball and its downloads, Debian's source of
# SDL2, an SDL2 built from it), with the scripts' own functions. Then two runs of
# scripts/package.sh deb in one fresh clone of the committed HEAD, which share its build
# folder too, must both succeed, one after the other: the later waits while the earlier
# builds the package. They build it whatever the machine's cache holds (their cache is a
# new one but for this machine's roots, for the Debian 11 root that the package is built
# in), and the package is then kept in this machine's cache, where scripts/package.sh
# takes it for a tree of the same files: CI runs this first, so that this is the one build
# of its Debian 11 package. The caches are new folders under ${TMPDIR:-/var/tmp}, deleted
# afterwards. Needs root (sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh
need_packages git

cache=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-cache.XXXXXX")
trap 'rm -rf "$cache" "$cache".*.log' EXIT
echo "Two runs at once on the empty cache $cache"
pids=()
for run in one two; do
    KELVARINE_CACHE=$cache bash scripts/internal/cache-steps.sh >"$cache.$run.log" 2>&1 &
    pids+=($!)
done
failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}
for i in 0 1; do
    run=$([ $i = 0 ] && echo one || echo two)
    status=0
    wait "${pids[$i]}" || status=$?
    if [ $status = 0 ]; then
        ok "run $run succeeded"
    else
        fail "run $run ended with status $status; its output:"
        sed 's/^/    /' "$cache.$run.log"
    fi
done

# made_once TEXT WHAT: exactly one of the runs said TEXT.
made_once() {
    local count
    count=$(cat "$cache".one.log "$cache".two.log | grep -cF -- "$1" || true)
    [ "$count" = 1 ] && ok "$2 was made once" || fail "$2 was made $count times"
}
made_once "Making a minimal Debian bookworm" "the root's tarball"
made_once "Fetching Debian's source of SDL2" "SDL2's source"
made_once "Building SDL2 for dummy" "SDL2's build"
waited=$(cat "$cache".one.log "$cache".two.log | grep -c '^Waiting while another run holds' || true)
[ "$waited" -ge 1 ] && ok "a run waited $waited times for the other's lock" ||
    fail "neither run waited for the other"

roots=$cache/roots
[ -s "$roots/bookworm-root.tar.zst" ] && tar -tf "$roots/bookworm-root.tar.zst" ./etc/os-release >/dev/null &&
    ok "the tarball is whole" || fail "no whole tarball in $roots"
ls "$roots"/bookworm-archives/hello_*.deb >/dev/null 2>&1 &&
    ok "the roots' download of hello is kept" || fail "hello's package is not among the kept downloads"
ls "$cache"/src/libsdl2-*/CMakeLists.txt >/dev/null 2>&1 && ok "SDL2's source is whole" ||
    fail "no whole source of SDL2 in $cache/src"
ls "$cache"/sdl2-*-dummy/lib/cmake/SDL2/SDL2Config.cmake >/dev/null 2>&1 &&
    ok "SDL2's build is installed" || fail "no SDL2 installed in $cache"
left=$(find "$cache" -name '*.part' -o -name '.fetch.*' -o -name 'build-sdl2-*' -o -name '.*.deb.*')
[ -z "$left" ] && ok "no work files are left in the cache" || fail "left in the cache: $left"

# Two runs of scripts/package.sh in one clone share its build folder and dist/ as well: the
# later one waits for the earlier's package, and both succeed. They are started under umask
# 077, as a careful user's shell may be; dist/ is made under the package's umask whatever
# the caller's, and holds the package and its checksum alone.
clone=$cache/clone
packages=$cache/packages
git clone -q --no-hardlinks . "$clone"
mkdir -p "$KELVARINE_CACHE/roots" "$packages"
ln -s "$KELVARINE_CACHE/roots" "$packages/roots"
pids=()
for run in one two; do
    (umask 077 && cd "$clone" && KELVARINE_CACHE=$packages bash scripts/package.sh deb) \
        >"$cache.package-$run.log" 2>&1 &
    pids+=($!)
done
for i in 0 1; do
    status=0
    wait "${pids[$i]}" || status=$?
    [ $status = 0 ] && ok "scripts/package.sh deb, run $((i + 1)) of two in one clone, succeeded" || {
        fail "scripts/package.sh deb, run $((i + 1)) of two in one clone, ended with status $status:"
        sed 's/^/    /' "$cache.package-$([ $i = 0 ] && echo one || echo two).log"
    }
done
cat "$cache".package-*.log | grep -q '^Waiting while another run holds .*build-package/.package.lock' &&
    ok "one waited for the other's build folder" || fail "neither waited for the other's build folder"
ls "$clone"/dist/kelvarine_*.deb >/dev/null 2>&1 && ok "the package is in dist/" ||
    fail "no package in the clone's dist/"
mode=$(stat -c %A "$clone/dist")
[ "$mode" = drwxr-xr-x ] && ok "dist/ is $mode" || fail "dist/ is $mode, not drwxr-xr-x"
others=$(ls -A "$clone/dist" | grep -vE '^kelvarine_[^/]+\.deb(\.sha256)?$' || true)
[ -z "$others" ] && ok "dist/ holds the package and its checksum alone" ||
    fail "dist/ holds more: $others"

# The package, for the steps after this one.
for entry in "$packages"/debs/*/; do
    [ -f "$entry/stamp" ] && deb_store "$entry" "$(cat "$entry/stamp")"
done

[ $failed = 0 ] && echo "cache: every check passed" || echo "cache: some checks failed"
exit $failed
