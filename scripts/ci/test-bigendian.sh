#!/usr/bin/env bash
# Proves the drawing on a big-endian machine: builds the tests that need no display
# (tests/bigendian/) for s390x with Debian's cross compiler and runs them under qemu-user,
# builds the same for this machine and runs them here, and then compares the scene's
# buffer bytes of the two runs, which must be identical.
#
# SDL2 for s390x is built once from Debian's own source of SDL2 with SDL's CMake, with
# the drivers that need no other library (offscreen and dummy video), and kept in
# $KELVARINE_CACHE (default ~/.cache/kelvarine). GoogleTest is built from the sources that
# libgtest-dev ships, with each build's own compiler.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

triple=s390x-linux-gnu
toolchain=$PWD/cmake/$triple.cmake
out=build-bigendian
jobs=$BUILD_JOBS

need_packages "${BUILD_PACKAGES[@]}" libgtest-dev "g++-$triple" qemu-user

has_sdl() { [ -f "$1/lib/cmake/SDL2/SDL2Config.cmake" ] && [ -f "$1/lib/libSDL2-2.0.so.0" ]; }

# build_sdl PREFIX: SDL2 for s390x, built from Debian's source into PREFIX. Every driver
# that would need a library of the target beyond the C library is off, and pkg-config
# sees none of this machine's libraries.
build_sdl() {
    PKG_CONFIG_LIBDIR=/usr/$triple/lib/pkgconfig build_sdl_from_source "$1" "$triple" \
        --toolchain "$toolchain" -DSDL_SHARED=ON -DSDL_STATIC=OFF "${SDL_NO_SYSTEM_DRIVERS[@]}" &&
        has_sdl "$1"
}

# The SDL2 version is that of Debian's source, which sdl_source fetches.
version=$(sdl_source) || exit 1
version=${version##*/libsdl2-}
sdl=$KELVARINE_CACHE/sdl2-$version-$triple
cache_fill "$sdl" has_sdl build_sdl || exit 1
echo "SDL2 for $triple: $sdl"

# build_and_test DIR CMAKE-ARGS...: configures tests/bigendian in DIR, builds and runs it.
build_and_test() {
    local dir=$1
    shift
    cmake -S tests/bigendian -B "$dir" "$@" >"$dir.log" 2>&1 || {
        tail -n 30 "$dir.log"
        return 1
    }
    cmake --build "$dir" --parallel "$jobs" >>"$dir.log" 2>&1 || {
        tail -n 30 "$dir.log"
        return 1
    }
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --no-tests=error
}

mkdir -p "$out"
host=$(uname -m)
echo "=== $host"
build_and_test "$out/$host"
echo "=== $triple under qemu-user"
build_and_test "$out/$triple" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdl" \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2"

# The cross build's scene is a big-endian s390x program, and it runs as one: the file
# compared is the one of this run.
header=$(LC_ALL=C readelf -h "$out/$triple/scene")
if ! grep -q 'big endian' <<<"$header" || ! grep -q 'IBM S/390' <<<"$header"; then
    echo "$out/$triple/scene is no big-endian s390x program" >&2
    exit 1
fi
said=$(qemu-s390x -L "/usr/$triple" "$out/$triple/scene" "$out/$triple/scene.bgra")
if [[ $said != big-endian:* ]]; then
    echo "The s390x scene did not run as a big-endian program: $said" >&2
    exit 1
fi
if ! cmp "$out/$host/scene.bgra" "$out/$triple/scene.bgra"; then
    echo "The scene's bytes differ between $host and $triple" >&2
    exit 1
fi
echo "The scene's $(stat -c %s "$out/$host/scene.bgra") bytes are identical on $host and $triple (big-endian)."
