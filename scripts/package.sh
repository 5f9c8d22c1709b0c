#!/usr/bin/env bash
# Builds what users install into dist/: the Debian packages (kelvarine_<version>_amd64.deb,
# or this machine's architecture, and kelvarine_<version>_arm64.deb), the Windows zip
# (kelvarine-<version>-windows-x86_64.zip) and the web zip (kelvarine-<version>-web.zip),
# each through CPack from the install rules in packaging/.
#
#   scripts/package.sh [deb] [arm64] [windows] [web]    (all four when none is named)
#
# Each Debian package is built in a brand-new root of Debian 11, the oldest Debian the
# program supports, whatever this machine's release, so that one package serves Debian 11
# and every later one (made by mmdebstrap --mode=unshare: no root needed where user
# namespaces are allowed; ns_run in scripts/internal/lib.sh says what to do where they are
# not). The tree's files are copied into the root, and scripts/internal/build-deb.sh builds
# there with Debian's hardening flags, proves from the build's log (blhc; the log is kept
# as build-package[-arm64]/build.log) and from the program that they took and lints the
# package with Debian 11's lintian, whose errors and warnings fail. "deb" is this
# machine's architecture; "arm64" is cross-built with Debian's cross compiler and arm64
# packages. A Debian package is built once from the same files, commit time and builder:
# each one built is kept in $KELVARINE_CACHE/debs/, and a package in dist/ that is up to
# date is kept; one in the cache is taken from there (delete its entry and dist/'s copy to
# build it again). The
# Windows and web builds are those of scripts/build-windows.sh and scripts/build-web.sh.
# Several packages are built at once, each into the log in its build folder
# (build-package/, build-package-arm64/, build-windows/, build-web/: package.log), shown
# when all have ended. The same commit makes the same bytes (see below).
#
# KELVARINE_PACKAGE_ALSO=DIR (for the tests) builds the Debian packages of the tree in DIR,
# another clone, as well, in the same roots, into DIR/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb arm64 windows web)
for kind in "${kinds[@]}"; do
    case $kind in
    deb | arm64 | windows | web) ;;
    *)
        echo "usage: scripts/package.sh [deb] [arm64] [windows] [web]" >&2
        exit 2
        ;;
    esac
done

jobs=$BUILD_JOBS
# Every file and folder made under one umask, as dpkg-buildpackage does (CPack takes the
# staged files' modes), dist/ among them.
umask 022
mkdir -p dist

# The time stamp the run was given, if any (tree_epoch in scripts/internal/lib.sh).
given_epoch=${SOURCE_DATE_EPOCH:-}

# The same commit makes the same bytes, wherever and whenever it is built: every time stamp
# in the packages is the commit's (SOURCE_DATE_EPOCH, which CPack and the compilers honour;
# a zip stores local time, hence UTC).
SOURCE_DATE_EPOCH=$(tree_epoch . "$given_epoch")
if [ -n "$SOURCE_DATE_EPOCH" ]; then
    export SOURCE_DATE_EPOCH
else
    unset SOURCE_DATE_EPOCH
    echo "Not a git clone and no SOURCE_DATE_EPOCH: the packages carry today's times"
fi
export TZ=UTC

# cpack_into BUILD_DIR: makes BUILD_DIR's package with CPack and moves it into dist/
# (CPack's own work files stay in the build folder). Prints the package's path.
cpack_into() {
    local build=$1 out
    out=$build/cpack
    rm -rf "$out"
    cpack --config "$build/CPackConfig.cmake" -B "$out" >"$build/cpack.log" 2>&1 || {
        tail -n 30 "$build/cpack.log" >&2
        echo "cpack failed in $build; the whole log is $build/cpack.log" >&2
        return 1
    }
    local file
    for file in "$out"/*.deb "$out"/*.zip; do
        [ -f "$file" ] || continue
        mv -f "$file" dist/
        [ -f "$file.sha256" ] && mv -f "$file.sha256" dist/
        echo "dist/$(basename "$file")"
    done
}

own_arch=$(dpkg --print-architecture 2>/dev/null || echo amd64)

# deb_folder ARCH: the build folder of ARCH's package (its lock, stamp and log; the build
# itself is in the root).
deb_folder() {
    if [ "$1" = "$own_arch" ]; then echo build-package; else echo "build-package-$1"; fi
}

# The builder's scripts (DEB_BUILDER), this tree's.
builder_sum=$(cat "${DEB_BUILDER[@]}" | sha256sum)
builder_sum=${builder_sum%% *}

# deb_stamp DIR ARCH: what ARCH's package of the tree in DIR is made from: its files (as
# copy_tree copies them), their time stamp, the architecture and the builder.
deb_stamp() {
    local files
    files=$(cd "$1" && tree_archive --owner=0 --group=0 --numeric-owner --mtime=@0 | sha256sum)
    echo "${files%% *} $(tree_epoch "$1" "$given_epoch") $2 $builder_sum"
}

# deb_place DIR ARCH FROM STAMP: ARCH's package in FROM (with its checksum and the build's
# log) into DIR's dist/ and build folder, with the stamp that says what it is made from.
deb_place() {
    local dir=$1 arch=$2 from=$3 stamp=$4 deb folder
    deb=$(cd "$from" && ls kelvarine_*_"$arch".deb)
    folder=$dir/$(deb_folder "$arch")
    mkdir -p "$dir/dist" "$folder"
    cp "$from/$deb" "$from/$deb.sha256" "$dir/dist/"
    # The build's log, which blhc read there (blhc --bindnow build-package/build.log).
    cp "$from/build.log" "$folder/"
    { echo "$stamp" && (cd "$dir/dist" && sha256sum "$deb"); } >"$folder/package.stamp"
}

# deb_from_cache DIR ARCH STAMP: ARCH's package of the tree in DIR from the cache into DIR,
# where the cache holds one made from what the tree is now (its deb_stamp, STAMP).
deb_from_cache() {
    local stamp=$3 entry deb
    entry=$(deb_entry "$stamp")
    [ -f "$entry/stamp" ] && [ "$(cat "$entry/stamp")" = "$stamp" ] || return 1
    deb=$(cd "$entry" && ls kelvarine_*_"$2".deb 2>/dev/null) &&
        (cd "$entry" && sha256sum --quiet -c "$deb.sha256" >/dev/null 2>&1) || return 1
    deb_place "$1" "$2" "$entry" "$stamp"
    echo "$(dist_of "$1")/ has the $2 package built from these files before, from $entry"
}

# deb_up_to_date DIR ARCH STAMP: whether DIR/dist/ holds ARCH's package built from what the
# tree in DIR is now, its deb_stamp STAMP (the stamp in its build folder, written with the
# package, says so).
deb_up_to_date() {
    local stamp
    stamp=$(cd "$1" && pwd)/$(deb_folder "$2")/package.stamp
    [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$3" ] &&
        (cd "$1/dist" 2>/dev/null && tail -n +2 "$stamp" | sha256sum --quiet -c - >/dev/null 2>&1)
}

# dist_of DIR: DIR/dist as the messages name it.
dist_of() { if [ "$1" = . ]; then echo dist; else echo "$1/dist"; fi; }

# deb_in_root ARCH: ARCH's package of this tree (and of KELVARINE_PACKAGE_ALSO's), each
# into its dist/: kept there when up to date, else taken from the cache, else built in the
# same brand-new Debian 11 root (and kept in the cache).
deb_in_root() {
    local arch=$1 trees=() stamps=() dir stamp
    for dir in . ${KELVARINE_PACKAGE_ALSO:+"$KELVARINE_PACKAGE_ALSO"}; do
        stamp=$(deb_stamp "$dir" "$arch")
        if deb_up_to_date "$dir" "$arch" "$stamp"; then
            echo "$(dist_of "$dir")/ holds the $arch package built from these files before: kept"
        elif ! deb_from_cache "$dir" "$arch" "$stamp"; then
            trees+=("$dir")
            stamps+=("$stamp")
        fi
    done
    [ ${#trees[@]} -gt 0 ] || return 0
    local root
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-deb.XXXXXX")
    # shellcheck disable=SC2064
    trap "remove_root '$root'" EXIT
    debian_root bullseye "$root"
    # The builder from this tree, and each tree's files (committed, changed or new).
    deb_builder_into "$root"
    local i=0 inside epoch out
    for dir in "${trees[@]}"; do
        stamp=${stamps[$i]}
        i=$((i + 1))
        inside=/root/tree$i
        epoch=$(tree_epoch "$dir" "$given_epoch")
        (cd "$dir" && copy_tree "$root$inside")
        in_root "$root" env KELVARINE_JOBS="$jobs" TZ=UTC ${epoch:+SOURCE_DATE_EPOCH=$epoch} \
            bash /root/builder/build-deb.sh "$arch" "$inside" || return 1
        out=$root/root/out$i
        mkdir -p "$out"
        cp "$root$inside"/dist/kelvarine_*_"$arch".deb* "$root$inside/$(deb_folder "$arch")/build.log" "$out/"
        deb_store "$out" "$stamp"
        deb_place "$dir" "$arch" "$out" "$stamp"
        echo "Built $(dist_of "$dir")/$(cd "$out" && ls kelvarine_*_"$arch".deb)"
    done
    remove_root "$root"
    trap - EXIT
}

package_windows() {
    bash scripts/build-windows.sh
    local zip
    zip=$(cpack_into build-windows)
    echo "Built $zip"
}

package_web() {
    bash scripts/build-web.sh
    local zip
    zip=$(cpack_into "${KELVARINE_WEB_BUILD:-build-web}")
    echo "Built $zip"
}

package_deb() { deb_in_root "$own_arch"; }
package_arm64() { deb_in_root arm64; }

# kind_folder KIND: the build folder of KIND's package, which holds its lock and log.
kind_folder() {
    case $1 in
    deb) deb_folder "$own_arch" ;;
    arm64) deb_folder arm64 ;;
    windows) echo build-windows ;;
    web) echo "${KELVARINE_WEB_BUILD:-build-web}" ;;
    esac
}

# Runs started together in one clone (this script, and the tests that call it) take turns
# at each package, since they share its build folder and dist/. One package is built here
# as it goes; several are built at once, each into its log (<build folder>/package.log,
# written while its lock is held), and each one's output is shown, from a copy of this
# run's own, when all have ended.
if [ ${#kinds[@]} -eq 1 ]; then
    folder=$(kind_folder "${kinds[0]}")
    mkdir -p "$folder"
    take_lock "$folder/.package.lock"
    "package_${kinds[0]}"
    exit 0
fi
shown=$(mktemp -d)
trap 'rm -rf "$shown"' EXIT
jobs_=() logs=()
for kind in "${kinds[@]}"; do
    folder=$(kind_folder "$kind")
    mkdir -p "$folder"
    log=$folder/package.log
    logs+=("$log")
    echo "Building the $kind package (its log: $log)"
    (
        take_lock "$folder/.package.lock"
        # (errexit holds in the build, whose failure this shell then reports.)
        set +e
        (set -e; "package_$kind") >"$log" 2>&1
        status=$?
        cp "$log" "$shown/$kind.log"
        exit $status
    ) &
    jobs_+=($!)
done
failed=()
for i in "${!kinds[@]}"; do
    if wait "${jobs_[$i]}"; then
        cat "$shown/${kinds[$i]}.log"
    else
        tail -n 40 "$shown/${kinds[$i]}.log" 2>/dev/null || true
        failed+=("${kinds[$i]} (its log: ${logs[$i]})")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "These packages failed: ${failed[*]}" >&2
    exit 1
fi
