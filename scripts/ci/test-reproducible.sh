#!/usr/bin/env bash
# The packages are what their source makes, wherever and by whomever it is built.
#
# Each Debian package is the one scripts/package.sh built (in its Debian 11 root, or kept
# in dist/ or the cache from an earlier build of the same files: this script runs it first,
# so run alone it builds them), reprotest's control build; reprotest builds it once more in
# a brand-new Debian 11 root, as scripts/package.sh builds it
# (scripts/internal/build-deb.sh), with everything varied that the build can honour: the environment, the build path, the
# kernel's name and version, address-space randomisation, the number of CPUs, the host and
# domain names, HOME, the locale (fr_FR.UTF-8, et_EE.UTF-8: locales-all is installed), the
# PATH, the time zone and the umask. Left alone are the time (libfaketime, whose shared
# memory is root's, breaks the build's lintian, which runs as nobody; the packages' times
# are SOURCE_DATE_EPOCH's), the user (the build installs packages and adds architectures,
# as root) and the file order (disorderfs needs FUSE, which a root in a user namespace
# lacks). The two packages must be the same bytes; where they differ, reprotest's report
# shows diffoscope's account of where. So the package in dist/ is the one its source makes.
#
# The Windows and web zips are built by scripts/package.sh twice, side by side, and must be
# the same bytes: their builds take SDL2 from the cache and the machine's cross compilers,
# which a reprotest root would have to install and build again. The first is this clone's
# own, with its build folders and $KELVARINE_CACHE as they are (so that what is built
# already and up to date is not built again), under umask 022, LC_ALL=C.UTF-8 and
# TZ=America/St_Johns; the second is a fresh clone of HEAD with this tree's changes, in
# another folder, under umask 077, a French locale (fr_FR.UTF-8, made here with localedef)
# and TZ=Asia/Kathmandu, with a new cache of its own, where SDL2's source is fetched and
# SDL2 for Windows and the web built again. The two Windows builds must also have found
# the same DLLs to put beside the program. On a difference, diffoscope (Debian's
# diffoscope-minimal) shows where.
#
#   scripts/ci/test-reproducible.sh [deb] [arm64] [windows] [web]    (default: all four)
#
# The roots, the second clone and its cache are made under ${TMPDIR:-/var/tmp} and deleted
# afterwards; each build's output is kept there meanwhile and shown when it fails.
# reprotest runs as root of a user namespace where this is not root (with_root_mounts in
# scripts/internal/lib.sh); the zips' builds need no root.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh
need_packages git locales reprotest diffoscope-minimal

all=("$@")
[ ${#all[@]} -gt 0 ] || all=(deb arm64 windows web)
debs=() deb_kinds=() kinds=()
for kind in "${all[@]}"; do
    case $kind in
    deb) debs+=("$(dpkg --print-architecture)") deb_kinds+=(deb) ;;
    arm64) debs+=(arm64) deb_kinds+=(arm64) ;;
    windows | web) kinds+=("$kind") ;;
    *)
        echo "usage: scripts/ci/test-reproducible.sh [deb] [arm64] [windows] [web]" >&2
        exit 2
        ;;
    esac
done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-reproducible.XXXXXX")
roots=()
# shellcheck disable=SC2317,SC2329 # (the trap runs it)
clean_up() {
    local root
    for root in "${roots[@]}"; do remove_root "$root"; done
    rm -rf "$work"
}
trap clean_up EXIT

# The control builds: the packages of these files, as scripts/package.sh makes them (its
# time stamp too: SOURCE_DATE_EPOCH where set, else the commit's time).
if [ ${#debs[@]} -gt 0 ]; then
    bash scripts/package.sh "${deb_kinds[@]}" || {
        echo "FAIL  scripts/package.sh ${deb_kinds[*]} could not make the control builds"
        exit 1
    }
fi
epoch=$(tree_epoch . "${SOURCE_DATE_EPOCH:-}")

# reprotest_deb ARCH: reprotest's build of ARCH's package in a brand-new Debian 11 root,
# which has what the build needs installed first, against dist/'s package as the control
# build; its report in $work/reprotest-ARCH.log.
reprotest_deb() {
    local arch=$1 root=$2 log=$work/reprotest-$1.log control=$work/control-$1
    mkdir -p "$control/source-root/dist"
    cp "dist/kelvarine_$(project_version)_$arch.deb" "$control/source-root/dist/"
    debian_root bullseye "$root" >"$log" 2>&1 || return 1
    deb_builder_into "$root"
    copy_tree "$work/source-$arch"
    in_root "$root" bash -c "cd /root && bash /root/builder/build-deb.sh $arch /root --packages-only &&
        DEBIAN_FRONTEND=noninteractive apt-get -q -y install --no-install-recommends sudo locales-all" \
        >>"$log" 2>&1 || return 1
    with_root_mounts "$root" reprotest --vary=-time,-user_group,-fileordering,domain_host.use_sudo=1 \
        --min-cpus="$BUILD_JOBS" --store-dir="$work/reprotest-$arch" --control-build="$control" \
        -c "KELVARINE_JOBS=$BUILD_JOBS ${epoch:+SOURCE_DATE_EPOCH=$epoch }bash /root/builder/build-deb.sh $arch ." \
        "$work/source-$arch" 'dist/*.deb' -- chroot "$root" >>"$log" 2>&1
}
deb_jobs=()
for arch in "${debs[@]}"; do
    roots+=("$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-reprotest.XXXXXX")")
    reprotest_deb "$arch" "${roots[-1]}" &
    deb_jobs+=($!)
done
# zips_twice: the Windows and web zips built twice and compared, as said above.
zips_twice() {
    second=$work/elsewhere/kelvarine
    cache=$work/cache
    mkdir -p "$KELVARINE_CACHE/roots" "$cache" "$work/locale"
    ln -s "$KELVARINE_CACHE/roots" "$cache/roots"
    localedef -i fr_FR -f UTF-8 "$work/locale/fr_FR.UTF-8" 2>/dev/null ||
        [ -d "$work/locale/fr_FR.UTF-8" ]

    # The second tree: HEAD, with this tree's changed and new files over it and its deleted
    # ones gone.
    umask_was=$(umask)
    umask 077
    git clone -q --no-hardlinks . "$second"
    copy_tree "$second"
    git ls-files -z --deleted | (cd "$second" && xargs -0 -r rm -f --)
    umask "$umask_was"

    echo "Building ${kinds[*]} here and in $second, side by side"
    (umask 022 && env -u SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=America/St_Johns \
        bash scripts/package.sh "${kinds[@]}") >"$work/first.log" 2>&1 &
    jobs_=($!)
    (umask 077 && cd "$second" && env -u SOURCE_DATE_EPOCH KELVARINE_CACHE="$cache" \
        LOCPATH="$work/locale" LC_ALL=fr_FR.UTF-8 LANGUAGE=fr TZ=Asia/Kathmandu \
        bash scripts/package.sh "${kinds[@]}") >"$work/second.log" 2>&1 &
    jobs_+=($!)
    failed=0
    for i in 0 1; do
        build=$([ $i = 0 ] && echo first || echo second)
        if ! wait "${jobs_[$i]}"; then
            tail -n 40 "$work/$build.log"
            echo "FAIL  scripts/package.sh ${kinds[*]} failed in the $build build (its output above)"
            failed=1
        fi
    done
    [ $failed = 0 ] || return 1

    count=0
    for package in "$second"/dist/*.zip; do
        [ -f "$package" ] || continue
        count=$((count + 1))
        name=$(basename "$package")
        if cmp -s "$package" "dist/$name"; then
            echo "ok    $name: the same $(stat -c %s "$package") bytes in both builds"
        else
            failed=1
            echo "FAIL  $name differs between the two builds"
            if [ -f "dist/$name" ]; then
                diffoscope --no-progress --text - "dist/$name" "$package" 2>&1 | head -n 200 || true
            else
                echo "      (the first build made no $name)"
            fi
        fi
    done
    if [ $count = 0 ]; then
        echo "FAIL  the second build made no package"
        failed=1
    fi
    if [[ " ${kinds[*]} " == *" windows "* ]]; then
        # What scripts/build-windows.sh found beside the program and in Windows itself.
        found() { sed -n 's/^Built .*kelvarine\.exe; \(beside it: .*\)$/\1/p; s/^\(Imported from Windows itself: .*\)$/\1/p' "$1"; }
        if [ "$(found "$work/first.log")" = "$(found "$work/second.log")" ] &&
            grep -q 'Imported from Windows itself: .' "$work/first.log"; then
            echo "ok    the Windows builds found the same DLLs: $(found "$work/first.log" | paste -sd ';')"
        else
            echo "FAIL  the Windows builds found different DLLs:"
            echo "      here: $(found "$work/first.log" | paste -sd ';')"
            echo "      in the second: $(found "$work/second.log" | paste -sd ';')"
            failed=1
        fi
    fi
    return $failed
}
failed=0
[ ${#kinds[@]} -eq 0 ] || zips_twice || failed=1
for i in "${!debs[@]}"; do
    arch=${debs[$i]}
    log=$work/reprotest-$arch.log
    status=0
    wait "${deb_jobs[$i]}" || status=$?
    mkdir -p build
    cp "$log" "build/reprotest-$arch.log"
    if [ $status = 0 ] && grep -q '^Reproduction successful' "$log"; then
        echo "ok    the $arch package: the same bytes in dist/ and in reprotest's build: $(grep -E '^[0-9a-f]{64}  ' "$log")"
    else
        echo "FAIL  the $arch package (status $status): the end of reprotest's report, with diffoscope's (all of it: build/reprotest-$arch.log):"
        grep -v '^sudo: ' "$log" | tail -n 250
        failed=1
    fi
done
[ $failed = 0 ] && echo "reproducible: every package is the same bytes" ||
    echo "reproducible: some packages differ"
exit $failed
