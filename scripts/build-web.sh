#!/usr/bin/env bash
# Builds Kelvarine for the browser with Emscripten: kelvarine.html, .js and .wasm in
# build-web/. SDL2 for Emscripten is built once from Debian's own source of the installed
# libsdl2-dev and kept in $KELVARINE_CACHE, so a rerun or a fresh clone does not build it
# again; KELVARINE_WEB_SDL2 names one installed already instead. Serve build-web/ over
# HTTP and open kelvarine.html (a page loaded from file:// cannot fetch its .wasm).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

# Emscripten and its tools, CMake and make for both builds, and (when SDL2 is built here)
# libsdl2-dev: its version names the SDL source that is built.
if [ -n "${KELVARINE_WEB_SDL2:-}" ]; then
    need_packages emscripten cmake make
else
    need_packages emscripten cmake make libsdl2-dev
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
    sdl_prefix="$KELVARINE_CACHE/emscripten-$em_version/sdl2-$sdl_version-$SDL_PACKAGE_BUILD"
fi

# web_sdl_ready PREFIX: whether PREFIX holds a finished SDL2 for Emscripten. The stamp is
# written last, so an interrupted build is not taken for a finished one.
web_sdl_ready() { [ -f "$1/.complete" ]; }

# build_web_sdl PREFIX: builds SDL2 for Emscripten aside (PREFIX.build, installed into
# PREFIX.part) and moves it into place whole; cache_fill holds PREFIX's lock meanwhile.
build_web_sdl() {
    local prefix=$1
    echo "Building SDL2 $sdl_version for Emscripten $em_version into $prefix"
    local build=$prefix.build part=$prefix.part log=$prefix.log
    rm -rf "$build" "$part"
    mkdir -p "$(dirname "$prefix")"
    local start=$SECONDS
    CFLAGS="${CFLAGS:+$CFLAGS }$(sdl_path_map "$sdl_src" "$build" build-sdl2)" \
        emcmake cmake -S "$sdl_src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$part" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$log" 2>&1 || {
        tail -n 40 "$log" >&2
        echo "Configuring SDL2 for Emscripten failed; the whole log is $log" >&2
        return 1
    }
    echo "SDL2 configured in $((SECONDS - start)) s"
    cmake --build "$build" --parallel "$jobs" >>"$log" 2>&1 &&
        cmake --install "$build" >>"$log" 2>&1 || {
        tail -n 40 "$log" >&2
        echo "Building SDL2 for Emscripten failed; the whole log is $log" >&2
        return 1
    }
    touch "$part/.complete"
    rm -rf "$build" "$prefix"
    mv -T "$part" "$prefix" || return 1
    echo "SDL2 built in $((SECONDS - start)) s"
}

if [ -z "${KELVARINE_WEB_SDL2:-}" ]; then
    cache_fill "$sdl_prefix" web_sdl_ready build_web_sdl || exit 1
fi

# emcmake supplies Emscripten's toolchain file; only a failure's output is shown.
# The tree, the build folder and SDL2's prefix are written as ".", "build" and "sdl2" in
# the file names the compiler records, so that the program carries no path of this machine.
mkdir -p "$build"
build_path=$(cd "$build" && pwd)
configured=$(emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELVARINE_BENCHMARKS=OFF -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD=. -ffile-prefix-map=$build_path=build -ffile-prefix-map=$sdl_prefix=sdl2" 2>&1) || {
    echo "$configured" >&2
    exit 1
}
cmake --build "$build" --parallel "$jobs" --target kelvarine
echo "Built $(cd "$build" && pwd)/kelvarine.html"
