#!/usr/bin/env bash
# Builds Kelvarine for the browser with Emscripten: kelvarine.html, .js and .wasm in
# build-web/. SDL2 for Emscripten is built once from Debian's own source of the installed
# libsdl2-dev and kept in $KELVARINE_CACHE, so a rerun or a fresh clone does not build it
# again; KELVARINE_WEB_SDL2 names one installed already instead. Serve build-web/ over
# HTTP and open kelvarine.html (a page loaded from file:// cannot fetch its .wasm).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

# Emscripten and its tools, CMake and make for both builds, g++ for the board's facts
# (built for this machine), and (when SDL2 is built here) libsdl2-dev: its version names
# the SDL source that is built.
if [ -n "${KELVARINE_WEB_SDL2:-}" ]; then
    need_packages emscripten cmake make g++
else
    need_packages emscripten cmake make g++ libsdl2-dev
fi

# Debian's emscripten runs its JavaScript optimizer on node with modules from
# /usr/share/nodejs, which only Debian's own node searches by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

jobs=$BUILD_JOBS
build=${KELVARINE_WEB_BUILD:-build-web}

# KELVARINE_WEB_SDL2 names an SDL2 built for Emscripten that is installed already (its
# prefix, with lib/cmake/SDL2 in it); without it SDL2 is built here, once.
if [ -n "${KELVARINE_WEB_SDL2:-}" ]; then
    sdl_prefix=$KELVARINE_WEB_SDL2
    if [ ! -d "$sdl_prefix/lib/cmake/SDL2" ]; then
        echo "KELVARINE_WEB_SDL2=$sdl_prefix has no lib/cmake/SDL2" >&2
        exit 1
    fi
else
    sdl_src=$(sdl_source)
    sdl_version=$(basename "$sdl_src")
    sdl_version=${sdl_version#libsdl2-}
    em_version=$(emcc -dumpversion)
    sdl_prefix="$KELVARINE_CACHE/emscripten-$em_version/sdl2-$sdl_version"
fi

# The stamp is written last, so an interrupted build is not taken for a finished one.
if [ -z "${KELVARINE_WEB_SDL2:-}" ] && [ ! -f "$sdl_prefix/.complete" ]; then
    echo "Building SDL2 $sdl_version for Emscripten $em_version into $sdl_prefix"
    sdl_build="$sdl_prefix.build"
    rm -rf "$sdl_prefix" "$sdl_build"
    mkdir -p "$(dirname "$sdl_prefix")"
    start=$SECONDS
    emcmake cmake -S "$sdl_src" -B "$sdl_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$sdl_prefix.log" 2>&1 || {
        tail -n 40 "$sdl_prefix.log" >&2
        echo "Configuring SDL2 for Emscripten failed; the whole log is $sdl_prefix.log" >&2
        exit 1
    }
    echo "SDL2 configured in $((SECONDS - start)) s"
    cmake --build "$sdl_build" --parallel "$jobs" >>"$sdl_prefix.log" 2>&1 &&
        cmake --install "$sdl_build" >>"$sdl_prefix.log" 2>&1 || {
        tail -n 40 "$sdl_prefix.log" >&2
        echo "Building SDL2 for Emscripten failed; the whole log is $sdl_prefix.log" >&2
        exit 1
    }
    rm -rf "$sdl_build"
    touch "$sdl_prefix/.complete"
    echo "SDL2 built in $((SECONDS - start)) s"
fi

# emcmake supplies Emscripten's toolchain file; only a failure's output is shown.
configured=$(emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELVARINE_BENCHMARKS=OFF -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" 2>&1) || {
    echo "$configured" >&2
    exit 1
}
cmake --build "$build" --parallel "$jobs" --target kelvarine
echo "Built $(cd "$build" && pwd)/kelvarine.html"
