#!/usr/bin/env bash
# The Debian package's build, run by scripts/package.sh inside the brand-new Debian root it
# makes for it (as root; nowhere else):
#   build-deb.sh ARCH TREE [--packages-only]
# In TREE, a copy of a source tree, it builds the program for ARCH (the root's own
# architecture, or arm64 cross-built from Debian's own arm64 packages) with Debian's
# hardening flags in build-package[-ARCH]/, proves from the unstripped program that they
# took (blhc from the build's log, check-hardening.sh beside this script from the
# program), makes the package with CPack into dist/, proves that the package holds that
# program (stripped, the same bytes),
# and lints it with this suite's lintian, run as the user nobody: an error or a warning
# fails. The optimisation level is dpkg-buildflags' -O2 (CMake's Release level, -O3, is
# left out). With --packages-only it installs what the build needs, and stops.
set -euo pipefail
arch=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$2"
# shellcheck source=scripts/internal/lib.sh
source "$here/lib.sh"

own=$(dpkg --print-architecture)
if [ "$arch" = "$own" ]; then
    prefix=
    folder=build-package
    need_packages "${BUILD_PACKAGES[@]}" appstream dpkg-dev file lintian blhc
else
    [ "$arch" = arm64 ] || {
        echo "build-deb.sh: only arm64 is cross-built, not $arch" >&2
        exit 2
    }
    triple=aarch64-linux-gnu
    prefix=$triple-
    folder=build-package-$arch
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
    # The cross compiler's binutils read the program for the check.
    need_packages make cmake appstream dpkg-dev file lintian blhc "g++-$triple" "libsdl2-dev:$arch"
    export DEB_HOST_ARCH=$arch
fi
[ "${3:-}" != --packages-only ] || exit 0
# Every file and folder made under one umask, as dpkg-buildpackage does (CPack takes the
# staged files' modes), whatever the caller's.
umask 022

# deb_flags VARIABLE: dpkg-buildflags' value of VARIABLE with every hardening feature, plus
# what newer dpkg adds to +all: stack-clash protection and control-flow protection (x86-64:
# indirect branch tracking and shadow stacks; arm64: pointer authentication and branch
# targets). Read in the tree, whose path its -ffile-prefix-map maps to ".".
deb_flags() {
    local value
    value=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
    if [ "$1" = CXXFLAGS ]; then
        [[ $value == *-fstack-clash-protection* ]] || value+=" -fstack-clash-protection"
        case $arch in
        amd64) [[ $value == *-fcf-protection* ]] || value+=" -fcf-protection" ;;
        arm64) [[ $value == *-mbranch-protection* ]] || value+=" -mbranch-protection=standard" ;;
        esac
    fi
    echo "$value"
}

# lint DEB: this suite's lintian, as the user nobody, on a copy of DEB that nobody can read.
lint() {
    local deb=$1 copy report status=0
    copy=$(mktemp -d)
    cp "$deb" "$copy/"
    chmod -R a+rX "$copy"
    report=$(cd "$copy" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$copy" lintian --fail-on error,warning --display-info \
        --no-tag-display-limit "$copy/$(basename "$deb")" 2>&1) || status=$?
    rm -rf "$copy"
    [ -z "$report" ] || echo "$report"
    if [ $status != 0 ]; then
        echo "lintian $(lintian --version | sed 's/^Lintian v//') found errors or warnings in $(basename "$deb")" >&2
        return 1
    fi
    echo "lintian $(lintian --version | sed 's/^Lintian v//'): no errors and no warnings in $(basename "$deb")"
}

toolchain=()
[ -z "$prefix" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake")
# The flags as cache entries, which hold on a build folder configured before (CXXFLAGS and
# LDFLAGS in the environment are read only by the first configure).
cmake -S . -B "$folder" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$(deb_flags CPPFLAGS) $(deb_flags CXXFLAGS)" \
    -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$(deb_flags LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DKELVARINE_BENCHMARKS=OFF \
    -DKELVARINE_PACKAGING=ON >/dev/null
# The change log made from CHANGELOG.md, as dpkg reads it: dpkg-parsechangelog warns of
# what it cannot parse (a heading, a note's line, a signature or its date) and goes on, so
# any warning fails here; and its newest entry is the package's version.
changelog=$folder/packaging/changelog
warnings=$(LC_ALL=C dpkg-parsechangelog -l "$changelog" --all 2>&1 >/dev/null)
newest=$(LC_ALL=C dpkg-parsechangelog -l "$changelog" -S Version 2>/dev/null)
if [ -n "$warnings" ] || [ "$newest" != "$(project_version)" ]; then
    echo "$warnings" >&2
    echo "dpkg-parsechangelog reads $changelog as version '$newest' (the project's is" \
        "$(project_version))${warnings:+, with warnings}" >&2
    exit 1
fi
# The build's log, every compiler and linker command in it, for blhc, which reads a log
# from dpkg-buildpackage's line that names the architecture on.
echo "dpkg-buildpackage: info: host architecture $arch" >"$folder/build.log"
cmake --build "$folder" --parallel "$BUILD_JOBS" --target kelvarine --verbose >>"$folder/build.log" 2>&1 || {
    tail -n 40 "$folder/build.log" >&2
    echo "the build failed in $PWD/$folder" >&2
    exit 1
}
# blhc reads the flags of every command in the log against what Debian's hardening asks
# for, immediate binding too (--bindnow; position independence is the compiler's default,
# which blhc knows); check-hardening.sh reads the program.
if ! report=$(blhc --bindnow "$folder/build.log" 2>&1); then
    echo "$report"
    echo "blhc found commands without Debian's hardening flags in $PWD/$folder/build.log" >&2
    exit 1
fi
echo "blhc $(blhc --version 2>/dev/null | awk 'NR == 1 { print $2 }'): every compiler and linker command of $folder/build.log has Debian's hardening flags"
bash "$here/check-hardening.sh" "$folder/kelvarine" "$arch" "$prefix"
# The checked program, stripped as CPack strips it.
checked=$(mktemp -d)
"${prefix}strip" -o "$checked/kelvarine" "$folder/kelvarine"
rm -rf "$folder/cpack" dist
mkdir dist
cpack --config "$folder/CPackConfig.cmake" -B "$folder/cpack" >"$folder/cpack.log" 2>&1 || {
    tail -n 30 "$folder/cpack.log" >&2
    echo "cpack failed in $PWD/$folder" >&2
    exit 1
}
mv "$folder"/cpack/*.deb "$folder"/cpack/*.deb.sha256 dist/
# The package's program is the one checked above, byte for byte: what check-hardening.sh
# proved holds for the package.
dpkg-deb -x dist/*.deb "$checked/unpacked"
if ! cmp -s "$checked/kelvarine" "$checked/unpacked/usr/bin/kelvarine"; then
    echo "the package's /usr/bin/kelvarine is not the program that was checked ($PWD/$folder/kelvarine as it was then), stripped" >&2
    exit 1
fi
rm -rf "$checked"
echo "the package's /usr/bin/kelvarine is the checked program, stripped"
lint dist/*.deb
