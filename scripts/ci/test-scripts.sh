#!/usr/bin/env bash
# The scripts where there is nothing to install with, or nothing is to be installed:
# need_packages without dpkg and apt-get, without apt-get alone, and with
# KELVARINE_NO_INSTALL=1 names what is needed and goes on; apt-get's failure is reported
# with the end of its log; scripts/run.sh builds and shows the board on a machine without
# dpkg and apt-get (a PATH of every tool but those), its capture checked every pixel, both
# in a build/ with tests and in a fresh clone where CMake finds none of the test packages;
# the README's by-hand build works where CMake finds nothing but SDL2 and builds neither the
# X tools nor tests nor benchmarks where it finds everything; the test presets fail at
# configure without GoogleTest; a CMake or SDL older than the build's minimum gets its one
# sentence; and the presets' settings given by hand (as for CMake 3.18) make the presets'
# cache and the run script's board. Run after the build has its packages
# (scripts/test.sh installs them).
set -euo pipefail
# All of it is one block, which bash reads whole before it runs any of it, so that nothing
# the checks do to the script's file or its offset can cut it short.
{
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/internal/lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# check NAME EXPECTED-STATUS TEXT CMD...: runs CMD, which must end with that status and
# print TEXT.
check() {
    local name=$1 want=$2 text=$3
    shift 3
    checks=$((checks + 1))
    local status=0
    "$@" >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/out"; }; then
        echo "FAILED: $name: status $status (expected $want), output:"
        sed 's/^/    /' "$work/out"
        echo "    (expected to contain: $text)"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# A directory of links to every program on the PATH except the ones named.
path_without() {
    local dir=$work/bin-$1 entry tool
    shift
    mkdir -p "$dir"
    local IFS=:
    for entry in $PATH; do
        [ -d "$entry" ] || continue
        for tool in "$entry"/*; do
            local name=${tool##*/}
            [ -x "$tool" ] && [ ! -d "$tool" ] || continue
            [ -e "$dir/$name" ] && continue
            local skip=false pattern
            for pattern in "$@"; do
                # shellcheck disable=SC2053
                [[ $name == $pattern ]] && skip=true
            done
            $skip || ln -s "$tool" "$dir/$name"
        done
    done
    echo "$dir"
}
no_apt=$(path_without no-apt 'dpkg*' 'apt*')
no_apt_get=$(path_without no-apt-get 'apt-get')
absent=kelvarine-no-such-package

# need_packages in a shell of its own, in a scratch folder (its log goes to build/ there).
need() {
    (cd "$work" && source "$root/scripts/internal/lib.sh" && need_packages "$@")
}

check "no dpkg or apt-get: names the packages and goes on" 0 \
    "No dpkg here, so nothing is installed; this needs (Debian's names): g++ $absent" \
    env PATH="$no_apt" bash -c "$(declare -f need); root=$root work=$work; need g++ $absent"
check "dpkg without apt-get: names the missing ones and goes on" 0 \
    "No apt-get here, so nothing is installed; missing: $absent" \
    env PATH="$no_apt_get" bash -c "$(declare -f need); root=$root work=$work; need g++ $absent"
check "KELVARINE_NO_INSTALL=1: names the missing ones, installs nothing" 0 \
    "KELVARINE_NO_INSTALL=1: not installing the missing $absent" \
    env KELVARINE_NO_INSTALL=1 bash -c "$(declare -f need); root=$root work=$work; need g++ $absent"
check "everything installed: says nothing" 0 "" need g++
checks=$((checks + 1))
[ ! -s "$work/out" ] || {
    echo "FAILED: need_packages printed for installed packages:"
    cat "$work/out"
    failures=$((failures + 1))
}
check "apt-get fails: status 1, the end of its log" 1 "E: Unable to locate package $absent" \
    need g++ "$absent"
checks=$((checks + 1))
grep -qF "apt-get could not install $absent; the end of build/apt.log:" "$work/out" || {
    echo "FAILED: the failure does not point at the log"
    failures=$((failures + 1))
}

# The run script on a machine without dpkg and apt-get, headless: it builds, shows the
# board on its own virtual display and saves the window's picture.
rm -f build/kelvarine-screenshot.png
check "scripts/run.sh without dpkg and apt-get" 0 "Kelvarine ended with status 0" \
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$no_apt" bash scripts/run.sh
# The window's size as app/Board.h states it, in the board's facts that the build writes.
source build/board.env
exact="every one of its $((KELVARINE_WINDOW_WIDTH * KELVARINE_WINDOW_HEIGHT)) pixels exact"
check "  its screenshot" 0 "$exact" build/kelvarine-check-board build/kelvarine-screenshot.png

# A machine without the test packages, as CMake sees it: a toolchain file (CMake reads its
# name from the environment on a first configure) that tells CMake not to find them, in a
# fresh copy of the tree.
cat >"$work/no-test-packages.cmake" <<'CMAKE'
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
CMAKE
# And one with nothing but a compiler, CMake and SDL2.
cat "$work/no-test-packages.cmake" - >"$work/sdl2-only.cmake" <<'CMAKE'
set(CMAKE_DISABLE_FIND_PACKAGE_X11 ON)
set(CMAKE_DISABLE_FIND_PACKAGE_PNG ON)
CMAKE
fresh_tree() {
    local tree=$work/$1
    copy_tree "$tree"
    echo "$tree"
}

tree=$(fresh_tree run)
check "scripts/run.sh without dpkg, apt-get and the test packages" 0 \
    "Kelvarine ended with status 0" \
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$no_apt" \
    CMAKE_TOOLCHAIN_FILE="$work/no-test-packages.cmake" bash "$tree/scripts/run.sh"
check "  its screenshot" 0 "$exact" \
    build/kelvarine-check-board "$tree/build/kelvarine-screenshot.png"
checks=$((checks + 1))
[ ! -e "$tree/build/tests" ] || {
    echo "FAILED: scripts/run.sh configured the tests"
    failures=$((failures + 1))
}

tree=$(fresh_tree by-hand)
check "the README's by-hand build with SDL2 alone" 1 "Error in CSDL::Init : " \
    env CMAKE_TOOLCHAIN_FILE="$work/sdl2-only.cmake" bash -c \
    "cd '$tree' && cmake -S . -B build >/dev/null && cmake --build build --parallel $BUILD_JOBS >/dev/null &&
     [ ! -e build/tests ] && SDL_VIDEODRIVER=kelvarine-no-such-driver build/kelvarine"

tree=$(fresh_tree by-hand-all)
check "the README's by-hand build with every package there builds the program alone" 0 "" \
    bash -c "cd '$tree' && cmake -S . -B build >/dev/null && cmake --build build --parallel $BUILD_JOBS >/dev/null &&
     [ -x build/kelvarine ] && [ ! -e build/tools ] && [ ! -e build/kelvarine-xwin ] &&
     [ ! -e build/bench/kelvarine_bench ] && [ ! -e build/tests ]"

for preset in release asan; do
    tree=$(fresh_tree "preset-$preset")
    check "the $preset preset without GoogleTest fails at configure" 1 \
        "find_package for module GTest called with REQUIRED" \
        env CMAKE_TOOLCHAIN_FILE="$work/no-test-packages.cmake" \
        bash -c "cd '$tree' && cmake --preset $preset"
done

# A CMake older than the build's minimum: the run and test commands say so in one sentence
# before they build anything.
mkdir -p "$work/old-cmake"
cat >"$work/old-cmake/cmake" <<'SH'
#!/bin/sh
echo "cmake version 3.16.3"
SH
chmod +x "$work/old-cmake/cmake"
for script in run test; do
    check "scripts/$script.sh with CMake 3.16" 1 \
        "CMake 3.16.3 found, but Kelvarine needs CMake $(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt) or later." \
        env PATH="$work/old-cmake:$PATH" bash "scripts/$script.sh"
done

# An SDL older than the build's minimum, as its package states it and as only its header
# does: configuring says so in one sentence.
minimum_sdl=$(sed -n 's/^set(KELVARINE_SDL2_MINIMUM \([0-9.]*\)).*/\1/p' CMakeLists.txt)
for kind in version-file header; do
    old_sdl=$work/old-sdl-$kind
    mkdir -p "$old_sdl/include/SDL2"
    printf '#define SDL_MAJOR_VERSION   2\n#define SDL_MINOR_VERSION   0\n#define SDL_PATCHLEVEL      12\n' \
        >"$old_sdl/include/SDL2/SDL_version.h"
    cat >"$old_sdl/sdl2-config.cmake" <<CMAKE
set(SDL2_INCLUDE_DIRS "$old_sdl/include/SDL2")
add_library(SDL2::SDL2 INTERFACE IMPORTED)
CMAKE
    if [ "$kind" = version-file ]; then
        cat >"$old_sdl/sdl2-config-version.cmake" <<'CMAKE'
set(PACKAGE_VERSION 2.0.12)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
CMAKE
    fi
    tree=$(fresh_tree "old-sdl-$kind")
    # (CMake wraps its messages' lines: the words are compared as one line.)
    check "SDL 2.0.12 ($kind) at configure" 1 \
        "SDL 2.0.12 found ($old_sdl), but Kelvarine needs SDL $minimum_sdl or later." \
        bash -c "set -o pipefail; cd '$tree' && cmake -S . -B build -DSDL2_DIR='$old_sdl' 2>&1 |
            tr -s ' \n' '  '"
done

# The presets' settings given by hand, as for a CMake without presets (CMake 3.18): the
# same cache as the presets make, and the run script's board from them.
for preset in release asan; do
    binary=build
    [ "$preset" = asan ] && binary=build-asan
    by_preset=$(fresh_tree "by-preset-$preset")
    by_hand=$(fresh_tree "by-hand-$preset")
    (cd "$by_preset" && cmake --preset "$preset" >/dev/null 2>&1) || true
    (cd "$by_hand" && source scripts/internal/lib.sh && KELVARINE_CMAKE_PRESETS=no &&
        preset_configure "$preset" >/dev/null 2>&1) || true
    for tree in "$by_preset" "$by_hand"; do
        grep -E '^(CMAKE_BUILD_TYPE|BUILD_TESTING|KELVARINE_[A-Z_]+|CMAKE_GENERATOR):' \
            "$tree/$binary/CMakeCache.txt" 2>/dev/null | sort >"$tree.settings" || true
    done
    check "the $preset preset's settings by hand" 0 "CMAKE_BUILD_TYPE:" \
        bash -c "diff '$by_preset.settings' '$by_hand.settings' && cat '$by_hand.settings'"
done
tree=$(fresh_tree run-by-hand)
check "scripts/run.sh with the presets' settings by hand" 0 "Kelvarine ended with status 0" \
    env -u DISPLAY -u WAYLAND_DISPLAY KELVARINE_CMAKE_PRESETS=no \
    CMAKE_TOOLCHAIN_FILE="$work/no-test-packages.cmake" bash "$tree/scripts/run.sh"
check "  its screenshot" 0 "$exact" \
    build/kelvarine-check-board "$tree/build/kelvarine-screenshot.png"

echo "test-scripts: $((checks - failures)) of $checks checks passed"
[ "$failures" -eq 0 ]
exit
}
