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
# sentence, and an SDL of the minimum configures; the test command fails, naming the build,
# when a test fails; and a process that a locked step starts does not keep the lock. Run
# after the build has its packages (scripts/test.sh installs them).
#
# shellcheck disable=SC2031
# (shellcheck takes the locals of lib.sh's functions, sourced in the subshells below, for
# changes of this script's own variables of those names.)
set -euo pipefail
# All of it is one block, which bash reads whole before it runs any of it, so that nothing
# the checks do to the script's file or its offset can cut it short.
{
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/internal/lib.sh
checks_start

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
# shellcheck disable=SC2317,SC2329 # (check runs it)
need() {
    # shellcheck source=scripts/internal/lib.sh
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
# The window's size in the board's facts that the build writes.
source build/board.env
exact="every one of its $((KELVARINE_WINDOW_WIDTH * KELVARINE_WINDOW_HEIGHT)) pixels exact"
check "  its screenshot" 0 "$exact" build/kelvarine-check-board build/kelvarine-screenshot.png

# A machine without the test packages, as CMake sees it: settings that tell CMake not to
# find them, read by a fresh copy of the tree at the top of its CMakeLists.txt (on every
# CMake: before 3.21 CMake reads no toolchain file named in the environment).
cat >"$work/no-test-packages.cmake" <<'CMAKE'
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
CMAKE
# And one with nothing but a compiler, CMake and SDL2.
cat "$work/no-test-packages.cmake" - >"$work/sdl2-only.cmake" <<'CMAKE'
set(CMAKE_DISABLE_FIND_PACKAGE_X11 ON)
set(CMAKE_DISABLE_FIND_PACKAGE_PNG ON)
CMAKE
# fresh_tree NAME [SETTINGS]: a fresh copy of the tree in $work/NAME, which reads the CMake
# file SETTINGS first when one is given. Prints its folder.
fresh_tree() {
    local tree=$work/$1
    copy_tree "$tree"
    [ -z "${2:-}" ] || sed -i "/^cmake_minimum_required/a include(\"$2\")" "$tree/CMakeLists.txt"
    echo "$tree"
}

tree=$(fresh_tree run "$work/no-test-packages.cmake")
check "scripts/run.sh without dpkg, apt-get and the test packages" 0 \
    "Kelvarine ended with status 0" \
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$no_apt" bash "$tree/scripts/run.sh"
check "  its screenshot" 0 "$exact" \
    build/kelvarine-check-board "$tree/build/kelvarine-screenshot.png"
checks=$((checks + 1))
[ ! -e "$tree/build/tests" ] || {
    echo "FAILED: scripts/run.sh configured the tests"
    failures=$((failures + 1))
}
# And the test command's configure after it gives that build/ its tests again (which this
# tree's CMake then cannot find).
check "  the release build's configure after it turns the tests on" 1 \
    "find_package for module GTest called with REQUIRED" \
    bash -c "cd '$tree' && source scripts/internal/lib.sh && configure_build release build"

tree=$(fresh_tree by-hand "$work/sdl2-only.cmake")
check "the README's by-hand build with SDL2 alone" 1 "Error in CSDL::Init : " \
    bash -c \
    "cd '$tree' && cmake -S . -B build >/dev/null && cmake --build build --parallel $BUILD_JOBS >/dev/null &&
     [ ! -e build/tests ] && SDL_VIDEODRIVER=kelvarine-no-such-driver build/kelvarine"

tree=$(fresh_tree by-hand-all)
check "the README's by-hand build with every package there builds the program alone" 0 "" \
    bash -c "cd '$tree' && cmake -S . -B build >/dev/null && cmake --build build --parallel $BUILD_JOBS >/dev/null &&
     [ -x build/kelvarine ] && [ ! -e build/tools ] && [ ! -e build/kelvarine-xwin ] &&
     [ ! -e build/bench/kelvarine_bench ] && [ ! -e build/tests ]"

# (As the scripts and the presets configure them.)
for name in release asan; do
    tree=$(fresh_tree "build-$name" "$work/no-test-packages.cmake")
    check "the $name build without GoogleTest fails at configure" 1 \
        "find_package for module GTest called with REQUIRED" \
        bash -c "cd '$tree' && source scripts/internal/lib.sh && configure_build $name build"
done

# A CMake older than the build's minimum: the run and test commands say so in one sentence
# before they build anything.
minimum_cmake=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
mkdir -p "$work/old-cmake"
cat >"$work/old-cmake/cmake" <<'SH'
#!/bin/sh
echo "cmake version 3.16.3"
SH
chmod +x "$work/old-cmake/cmake"
for script in run test; do
    check "scripts/$script.sh with CMake 3.16" 1 \
        "CMake 3.16.3 found, but Kelvarine needs CMake $minimum_cmake or later." \
        env PATH="$work/old-cmake:$PATH" bash "scripts/$script.sh"
done

# No CMake at all, as on a bare system where nothing is to be installed: the sentence
# prints though the scripts run under errexit.
no_cmake=$(path_without no-cmake cmake)
check "scripts/run.sh without CMake" 1 \
    "No CMake found, but Kelvarine needs CMake $minimum_cmake or later." \
    env KELVARINE_NO_INSTALL=1 PATH="$no_cmake" bash scripts/run.sh

# Neither root nor sudo: need_packages says so plainly and names what is missing, as the
# unprivileged user nobody with no sudo on its PATH (which only root can set up here).
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    no_sudo=$(path_without no-sudo sudo)
    shared=$(mktemp -d)
    cp scripts/internal/lib.sh "$shared/"
    chmod 711 "$work"
    chmod 755 "$shared" "$no_sudo"
    check "neither root nor sudo: needs root or sudo, names the packages" 1 \
        "Installing $absent needs root or sudo, and this is neither root nor has sudo: install them as root (apt-get install $absent), or run this as root" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH="$no_sudo" HOME=/ \
        bash -c "cd '$shared' && source ./lib.sh && need_packages g++ $absent"
    rm -rf "$shared"
else
    echo "(not root: the check without root and sudo is left out)"
fi

# The releases in CHANGELOG.md: the project's version raised without an entry fails the
# configure, naming the version; with one, the packages' texts carry its date and notes.
current=$(project_version)
raised=${current%.*}.$((${current##*.} + 1))
tree=$(fresh_tree raised-version)
set_project_version "$tree" "$raised"
check "the version raised to $raised without its entry in CHANGELOG.md" 1 \
    "CHANGELOG.md has no entry for version $raised" \
    bash -c "set -o pipefail; cd '$tree' && cmake -S . -B build 2>&1 | tr -s ' \n' '  '"
sed -i "0,/^## /s//## $raised (2099-12-31)\n\n- Raised for the scripts' test.\n\n&/" "$tree/CHANGELOG.md"
check "  and with its entry: the packages' texts carry it" 0 "" bash -c "cd '$tree' && cmake -S . -B build -DKELVARINE_PACKAGING=ON >/dev/null &&
    grep -q '<release type=\"stable\" version=\"$raised\" date=\"2099-12-31T00:00:00Z\">' build/packaging/org.kelvarine.Kelvarine.metainfo.xml &&
    grep -q 'Raised for the scripts' build/packaging/org.kelvarine.Kelvarine.metainfo.xml &&
    head -n 3 build/packaging/changelog | grep -qx '  \* Raised for the scripts. test.' &&
    grep -q '^kelvarine ($raised) unstable' build/packaging/changelog &&
    grep -q 'Thu, 31 Dec 2099 00:00:00 +0000' build/packaging/changelog &&
    grep -q '^.TH KELVARINE 1 2099-12-31 \"Kelvarine $raised\"' build/packaging/kelvarine.1"

# An SDL older than the build's minimum, as its package states it and as only its header
# does: configuring says so in one sentence. One of exactly the minimum configures.
minimum_sdl=$(sed -n 's/^set(KELVARINE_SDL2_MINIMUM \([0-9.]*\)).*/\1/p' CMakeLists.txt)
for kind in version-file header; do
    tree=$(fresh_tree "sdl-$kind")
    for version in 2.0.12 "$minimum_sdl"; do
        sdl=$work/sdl-$kind-$version
        mkdir -p "$sdl/include/SDL2"
        IFS=. read -r major minor patch <<<"$version"
        printf '#define SDL_MAJOR_VERSION   %s\n#define SDL_MINOR_VERSION   %s\n#define SDL_PATCHLEVEL      %s\n' \
            "$major" "$minor" "$patch" >"$sdl/include/SDL2/SDL_version.h"
        cat >"$sdl/sdl2-config.cmake" <<CMAKE
set(SDL2_INCLUDE_DIRS "$sdl/include/SDL2")
add_library(SDL2::SDL2 INTERFACE IMPORTED)
CMAKE
        if [ "$kind" = version-file ]; then
            cat >"$sdl/sdl2-config-version.cmake" <<CMAKE
set(PACKAGE_VERSION $version)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
CMAKE
        fi
        # (CMake wraps its messages' lines: the words are compared as one line.)
        configure="set -o pipefail; cd '$tree' && cmake -S . -B 'build-$version' -DSDL2_DIR='$sdl' 2>&1 |
            tr -s ' \n' '  '"
        if [ "$version" = 2.0.12 ]; then
            check "SDL 2.0.12 ($kind) at configure" 1 \
                "SDL 2.0.12 found ($sdl), but Kelvarine needs SDL $minimum_sdl or later." \
                bash -c "$configure"
        else
            check "SDL $version, the minimum ($kind), at configure" 0 "Configuring done" \
                bash -c "$configure"
        fi
    done
done

# The test command fails, naming the build, when a test fails: in a project of no language
# with this tree's presets' settings and scripts, whose one test fails in the release build
# alone.
failing=$work/failing-test
mkdir -p "$failing/scripts"
cp -r cmake "$failing/"
cp -r scripts/test.sh scripts/internal "$failing/scripts/"
cat >"$failing/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
include(cmake/Presets.cmake)
project(FailingTest NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c true)
if(NOT KELVARINE_SANITIZE)
  add_test(NAME fails COMMAND sh -c false)
endif()
CMAKE
check "scripts/test.sh with a failing test" 1 "FAILED: release (tests)" \
    env KELVARINE_NO_INSTALL=1 KELVARINE_PRESETS="release asan" bash "$failing/scripts/test.sh"
checks=$((checks + 1))
grep -q '^=== asan build' "$work/out" && ! grep -q 'FAILED: .*asan' "$work/out" || {
    echo "FAILED: scripts/test.sh did not go on to the asan build, or named it as failed"
    failures=$((failures + 1))
}

# A process that a locked step starts, and that outlives the step, does not keep the lock.
lock=$work/step.lock
start_child() { sleep 60 & child=$!; }
for how in with_lock take_lock; do
    if [ "$how" = with_lock ]; then
        with_lock "$lock" start_child
    else
        take_lock "$lock" fd && start_child && drop_lock "$fd"
    fi
    check "the lock again at once after $how's step started a child" 0 "" flock -n "$lock" true
    kill "$child"
done

checks_end test-scripts
exit
}
