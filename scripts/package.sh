#!/usr/bin/env bash
# Builds what users install into dist/: the Debian package (kelvarine_<version>_<arch>.deb),
# the Windows zip (kelvarine-<version>-windows-x86_64.zip) and the web zip
# (kelvarine-<version>-web.zip), each through CPack from the install rules in packaging/.
#
#   scripts/package.sh [deb] [windows] [web]    (all three when none is named)
#
# The Debian package is built with Debian's hardening flags (dpkg-buildflags) in
# build-package/ and checked with lintian, whose errors fail the script; the Windows and web
# builds are the ones of scripts/build-windows.sh and scripts/build-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb windows web)
for kind in "${kinds[@]}"; do
    case $kind in
    deb | windows | web) ;;
    *)
        echo "usage: scripts/package.sh [deb] [windows] [web]" >&2
        exit 2
        ;;
    esac
done

jobs=$BUILD_JOBS
mkdir -p dist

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

package_deb() {
    # dpkg-shlibdeps (dpkg-dev) names the libraries' packages; lintian checks the result.
    need_packages "${BUILD_PACKAGES[@]}" dpkg-dev file lintian
    local build=build-package
    local flags
    flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
    flags+=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
    local ldflags
    ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
    CXXFLAGS="$flags" LDFLAGS="$ldflags" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DKELVARINE_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target kelvarine
    local deb
    deb=$(cpack_into "$build")
    echo "Built $deb"
    # Errors fail; the warnings and notes are shown.
    local report
    report=$(lintian --info --tag-display-limit 0 "$deb" 2>&1) || true
    [ -z "$report" ] || echo "$report"
    if grep -q '^E: ' <<<"$report"; then
        echo "lintian found errors in $deb" >&2
        return 1
    fi
    echo "lintian: no errors in $deb"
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

for kind in "${kinds[@]}"; do
    "package_$kind"
done
