#!/usr/bin/env bash
# Every kind of step by which the scripts fill the shared cache ($KELVARINE_CACHE), one after
# another, with the functions the scripts use; scripts/ci/test-cache.sh starts two of these
# at once on one empty cache:
#   - a brand-new Debian 12 root (debian_root: the first run makes the tarball) whose
#     apt installs a small package, kept among the root's downloads when it is removed;
#   - Debian's source of SDL2 (sdl_source);
#   - SDL2 built from it with SDL's CMake (build_sdl_from_source under cache_fill, as for
#     Windows, s390x and the web), here for this machine with its dummy drivers alone.
# Needs user namespaces or root, as debian_root does.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-cache-steps.XXXXXX")
trap 'remove_root "$root"' EXIT
debian_root bookworm "$root"
in_root "$root" sh -c 'apt-get -q -y update >/dev/null && apt-get -q -y install --no-install-recommends hello >/dev/null && hello'
remove_root "$root"

need_packages "${BUILD_PACKAGES[@]}"
source=$(sdl_source)
prefix=$KELVARINE_CACHE/sdl2-${source##*/libsdl2-}-dummy

has_sdl() { [ -f "$1/lib/cmake/SDL2/SDL2Config.cmake" ]; }
build_sdl() {
    PKG_CONFIG_LIBDIR=/nonexistent build_sdl_from_source "$1" dummy -DSDL_SHARED=ON \
        -DSDL_STATIC=OFF "${SDL_NO_SYSTEM_DRIVERS[@]}"
}
cache_fill "$prefix" has_sdl build_sdl
echo "SDL2 for this machine with dummy drivers: $prefix"
