#!/usr/bin/env bash
# Builds what users install into dist/: the Debian packages (kelvarine_<version>_amd64.deb,
# or this machine's architecture, and kelvarine_<version>_arm64.deb), the Windows zip
# (kelvarine-<version>-windows-x86_64.zip) and the web zip (kelvarine-<version>-web.zip),
# each through CPack from the install rules in packaging/.
#
#   scripts/package.sh [deb] [arm64] [windows] [web]    (all four when none is named)
#
# The Debian package is built with Debian's hardening flags (dpkg-buildflags, and what newer
# dpkg adds) in build-package/ and checked with lintian, whose errors fail the script; the
# arm64 one is cross-built in a brand-new Debian 12 root of its own (needs root, sudo
# otherwise); the Windows and web builds are the ones of scripts/build-windows.sh and
# scripts/build-web.sh. The same commit makes the same bytes (see below).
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
mkdir -p dist
# KELVARINE_DEB_ARCH (set by package_arm64 inside its root) makes "deb" a cross build.
cross_arch=${KELVARINE_DEB_ARCH:-}
case $cross_arch in
'' | "$(dpkg --print-architecture 2>/dev/null)") cross_arch= ;;
arm64) cross_triple=aarch64-linux-gnu ;;
*)
    echo "KELVARINE_DEB_ARCH=$cross_arch: only arm64 is cross-built" >&2
    exit 2
    ;;
esac

# The same commit makes the same bytes, wherever and whenever it is built: every time stamp
# in the packages is the commit's (SOURCE_DATE_EPOCH, which CPack and the compilers honour;
# a zip stores local time, hence UTC), and every file and folder is made under one umask, as
# dpkg-buildpackage does.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$SOURCE_DATE_EPOCH" ]; then
        export SOURCE_DATE_EPOCH
    else
        unset SOURCE_DATE_EPOCH
        echo "Not a git clone and no SOURCE_DATE_EPOCH: the packages carry today's times"
    fi
fi
export TZ=UTC
umask 022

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

# deb_flags VARIABLE: dpkg-buildflags' value of VARIABLE with every hardening feature, for
# the architecture being built (DEB_HOST_ARCH when set), plus what newer dpkg adds to +all:
# stack-clash protection, and control-flow protection (x86-64: IBT and shadow-stack marks;
# arm64: pointer authentication and branch targets).
deb_flags() {
    local value arch
    value=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
    arch=${DEB_HOST_ARCH:-$(dpkg --print-architecture)}
    case $1 in
    CXXFLAGS)
        [[ $value == *-fstack-clash-protection* ]] || value+=" -fstack-clash-protection"
        case $arch in
        amd64) [[ $value == *-fcf-protection* ]] || value+=" -fcf-protection" ;;
        arm64) [[ $value == *-mbranch-protection* ]] || value+=" -mbranch-protection=standard" ;;
        esac
        ;;
    LDFLAGS)
        # The program and every object compiled here carry the IBT and shadow-stack marks,
        # and the linker keeps them only when all of its inputs do. Debian 12's C library
        # start files (crt1.o, crti.o, crtn.o: _start, _init, _fini) carry none, though
        # they are plain calls and returns, so the linker is told to mark the program.
        if [ "$arch" = amd64 ] && ! readelf -n "$(${CXX:-g++} -print-file-name=crti.o)" 2>/dev/null |
            grep -q 'x86 feature: IBT, SHSTK'; then
            value+=" -Wl,-z,ibt -Wl,-z,shstk"
        fi
        ;;
    esac
    echo "$value"
}

# build_deb: configures build-package/ (build-package-ARCH/ for a cross build: KELVARINE_DEB_ARCH
# and its toolchain file) with the hardening flags, builds the program and makes the package in
# dist/. Prints the package's path.
build_deb() {
    local build=build-package cmake_args=()
    if [ -n "$cross_arch" ]; then
        build=build-package-$cross_arch
        cmake_args+=(--toolchain "$PWD/cmake/$cross_triple.cmake")
    fi
    # Given as cache entries, which hold on a build folder configured before (CXXFLAGS and
    # LDFLAGS in the environment are read only by the first configure).
    cmake -S . -B "$build" "${cmake_args[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="$(deb_flags CPPFLAGS) $(deb_flags CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(deb_flags LDFLAGS)" \
        -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DKELVARINE_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target kelvarine >&2
    cpack_into "$build"
}

# lint_deb DEB: lintian's report; its errors fail.
lint_deb() {
    local deb=$1 report
    need_packages lintian
    report=$(lintian --info --tag-display-limit 0 "$deb" 2>&1) || true
    [ -z "$report" ] || echo "$report"
    if grep -q '^E: ' <<<"$report"; then
        echo "lintian found errors in $deb" >&2
        return 1
    fi
    echo "lintian: no errors in $deb"
}

package_deb() {
    # dpkg-shlibdeps (dpkg-dev) names the libraries' packages, and file finds the programs
    # for it.
    if [ -n "$cross_arch" ]; then
        # Only inside a root of its own (package_arm64): it adds a foreign architecture to apt.
        if [ "${KELVARINE_IN_ROOT:-0}" != 1 ]; then
            echo "KELVARINE_DEB_ARCH=$cross_arch is for a root of its own: use scripts/package.sh $cross_arch" >&2
            return 1
        fi
        dpkg --print-foreign-architectures | grep -qx "$cross_arch" || dpkg --add-architecture "$cross_arch"
        need_packages make cmake dpkg-dev file "g++-$cross_triple" "libsdl2-dev:$cross_arch"
        export DEB_HOST_ARCH=$cross_arch
    else
        need_packages "${BUILD_PACKAGES[@]}" dpkg-dev file
    fi
    local deb
    deb=$(build_deb)
    echo "Built $deb"
    # A cross build's lintian runs outside its root.
    [ -n "$cross_arch" ] || lint_deb "$deb"
}

# package_arm64: the Debian package for arm64, cross-built from Debian's own arm64 packages
# in a brand-new Debian 12 root (so this machine's apt gets no foreign architecture), from
# this tree's files as they are; then lintian here.
package_arm64() {
    local root
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-cross.XXXXXX")
    # shellcheck disable=SC2064
    trap "remove_root '$root'" EXIT
    debian_root bookworm "$root"
    local src=$root/root/kelvarine
    # The tree's files (committed, changed or new), not its builds.
    copy_tree "$src"
    echo "Cross-building the arm64 package in a Debian 12 root"
    in_root "$root" env KELVARINE_IN_ROOT=1 KELVARINE_DEB_ARCH=arm64 KELVARINE_JOBS="$jobs" \
        ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH} \
        bash -c 'cd /root/kelvarine && bash scripts/package.sh deb' || return 1
    local deb
    deb=$(ls "$src"/dist/kelvarine_*_arm64.deb)
    cp "$deb" dist/
    [ -f "$deb.sha256" ] && cp "$deb.sha256" dist/
    remove_root "$root"
    trap - EXIT
    deb=dist/$(basename "$deb")
    echo "Built $deb"
    lint_deb "$deb"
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

# Runs started together in one clone (this script, and the tests that call it) take turns
# at each package, since they share its build folder and dist/.
for kind in "${kinds[@]}"; do
    case $kind in
    deb) folder=build-package${cross_arch:+-$cross_arch} ;;
    arm64) folder=dist ;;
    windows) folder="build-windows" ;; # (quoted, or shellcheck reads a subtraction)
    web) folder=${KELVARINE_WEB_BUILD:-build-web} ;;
    esac
    mkdir -p "$folder"
    take_lock "$folder/.package.lock"
    lock=$LOCK_FD
    "package_$kind"
    drop_lock "$lock"
done
