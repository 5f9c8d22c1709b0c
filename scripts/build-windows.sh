#!/usr/bin/env bash
# Cross-builds Kelvarine for 64-bit Windows with Debian's MinGW-w64 into build-windows/:
# kelvarine.exe (with its icon and version resource, and the compiler's runtimes linked
# in) with SDL2.dll beside it, and any runtime DLL that either imports, a folder that runs
# as it is on Windows (or under Wine). scripts/package.sh windows makes the zip of it.
#
# SDL2 for MinGW is taken from KELVARINE_WINDOWS_SDL2 (an install prefix) or the MinGW
# sysroot when it is there; otherwise it is built once from Debian's own source of SDL2
# with SDL's CMake and kept in $KELVARINE_CACHE (default ~/.cache/kelvarine).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

triple=x86_64-w64-mingw32
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
out=$(build_folder windows)
jobs=$BUILD_JOBS

need_packages cmake make gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64
cxx=$triple-g++-posix

has_sdl() { [ -f "$1/lib/cmake/SDL2/SDL2Config.cmake" ] && [ -f "$1/bin/SDL2.dll" ]; }

# build_sdl PREFIX: SDL2 for MinGW, built from Debian's source into PREFIX.
# SDL2.dll's export table carries no time stamp (the linker's is the time of the build), so
# that it is the same bytes whenever it is built.
build_sdl() {
    build_sdl_from_source "$1" mingw-w64 --toolchain "$toolchain" -DSDL_SHARED=ON \
        -DSDL_STATIC=OFF -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp && has_sdl "$1"
}

if [ -n "${KELVARINE_WINDOWS_SDL2:-}" ]; then
    sdl=$KELVARINE_WINDOWS_SDL2
    has_sdl "$sdl" || {
        echo "KELVARINE_WINDOWS_SDL2=$sdl holds no SDL2 for MinGW (lib/cmake/SDL2, bin/SDL2.dll)" >&2
        exit 1
    }
elif has_sdl "/usr/$triple"; then
    sdl=/usr/$triple
else
    # The SDL2 version is that of Debian's source, which sdl_source fetches.
    need_packages libsdl2-dev
    version=$(sdl_source) || exit 1
    version=${version##*/libsdl2-}
    sdl=$KELVARINE_CACHE/sdl2-$version-mingw-w64-x86_64-$SDL_PACKAGE_BUILD
    cache_fill "$sdl" has_sdl build_sdl || exit 1
fi
echo "SDL2 for MinGW-w64: $sdl"

# SDL2 is taken through a link in the build folder, $out/sdl2, so that the linker, which
# orders the program's import tables by their libraries' file names, sees the same relative
# name for SDL2's on every machine; and the tree is written as "." in the file names the
# compiler records: the program carries no path of this machine.
mkdir -p "$out"
ln -sfn "$sdl" "$out/sdl2"
configure_build windows "$out" -DCMAKE_PREFIX_PATH="$PWD/$out/sdl2" \
    -DSDL2_DIR="$PWD/$out/sdl2/lib/cmake/SDL2" -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD=." \
    >/dev/null
cmake --build "$out" --parallel "$jobs" --target kelvarine

# Beside the program: SDL2.dll and every DLL that it or they import from the compiler's
# runtime (libstdc++, libgcc, winpthread), found where the compiler finds its libraries.
# What is left is Windows' own.
cp "$sdl/bin/SDL2.dll" "$out/"
beside=(SDL2.dll)
imports() { LC_ALL=C "$triple-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
declare -A seen=()
todo=("$out/kelvarine.exe" "$out/SDL2.dll")
system=()
while [ ${#todo[@]} -gt 0 ]; do
    file=${todo[0]}
    todo=("${todo[@]:1}")
    while read -r dll; do
        [ -n "${seen[$dll]:-}" ] && continue
        seen[$dll]=1
        [ "$dll" = SDL2.dll ] && continue
        found=$("$cxx" -print-file-name="$dll")
        if [ -f "$found" ]; then
            cp "$found" "$out/$dll"
            beside+=("$dll")
            todo+=("$out/$dll")
        else
            system+=("$dll")
        fi
    done < <(imports "$file")
done
mapfile -t system < <(printf '%s\n' "${system[@]}" | LC_ALL=C sort -fu)
echo "Built $PWD/$out/kelvarine.exe; beside it: ${beside[*]}"
echo "Imported from Windows itself: ${system[*]}"
