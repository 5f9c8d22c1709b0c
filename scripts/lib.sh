# Shared by the run, test and benchmark scripts. Source it; do not run it.

# need_packages PKG...: installs the Debian packages that are missing, with sudo only
# when not root. apt-get's own output goes to build/apt.log; one line says what is being
# installed, and a failure shows the end of the log.
# It installs nothing, only names what is missing and goes on, when KELVARINE_NO_INSTALL=1
# or on a machine without dpkg and apt-get; CMake then finds what it needs or says what
# it did not find.
need_packages() {
    local missing=() pkg
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "No dpkg here, so nothing is installed; this needs (Debian's names): $*"
        return 0
    fi
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "${KELVARINE_NO_INSTALL:-0}" = 1 ]; then
        echo "KELVARINE_NO_INSTALL=1: not installing the missing ${missing[*]}"
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "No apt-get here, so nothing is installed; missing: ${missing[*]}"
        return 0
    fi
    local log=build/apt.log
    mkdir -p build
    echo "Installing ${missing[*]} (apt-get's output: $log)"
    local apt=(apt-get -o DPkg::Lock::Timeout=600)
    if ! { as_root "${apt[@]}" update -q &&
        as_root env DEBIAN_FRONTEND=noninteractive \
            "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        echo "apt-get could not install ${missing[*]}; the end of $log:"
        tail -n 20 "$log"
        return 1
    fi
}

# What building and running the program needs, and all that it needs.
BUILD_PACKAGES=(g++ make cmake pkg-config libsdl2-dev)
# What kelvarine-xwin, the X client that waits for the window, captures it as a PNG and
# closes it, is built with: scripts/run.sh needs it without a display.
XWIN_PACKAGES=(libx11-dev libpng-dev)
# What the test suite builds against: GoogleTest, and the X libraries that the X tools and
# the tests link (XTest moves the pointer as a real mouse does, libpng writes and reads
# the captures). The release and asan presets build the tests, and fail at configure
# without these.
TEST_PACKAGES=(libgtest-dev libxtst-dev "${XWIN_PACKAGES[@]}")
# What showing it on a virtual display needs: the X server and Mesa's software GL driver
# (the accelerated renderer runs on it there).
DISPLAY_PACKAGES=(xvfb libgl1-mesa-dri libglx-mesa0)
# What showing it under weston needs: the compositor (its screenshot client is in the same
# package), Mesa's EGL for SDL's renderer on Wayland, and Python for the picture check.
WAYLAND_PACKAGES=(weston libegl-mesa0 xkb-data python3)

# start_xvfb: starts a virtual X server on a free display, exports DISPLAY and sets
# XVFB_PID. Stop it with stop_xvfb.
start_xvfb() {
    local ready
    ready=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$ready" ] && break
        sleep 0.1
    done
    if [ ! -s "$ready" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$ready"
        return 1
    fi
    export DISPLAY=":$(head -n1 "$ready")"
    unset WAYLAND_DISPLAY
    rm -f "$ready"
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# Where builds of SDL2 for other targets are kept between runs: outside the clone, so
# that a fresh clone or a rerun does not build them again. KELVARINE_CACHE overrides it.
KELVARINE_CACHE=${KELVARINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvarine}

# as_root CMD...: runs CMD as root, with sudo only when not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# add_deb_src: makes apt's source packages reachable by mirroring every binary package
# entry of the machine's own apt sources as a deb-src entry (nothing is added when one is
# there already).
add_deb_src() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
        return 0
    fi
    local list=/etc/apt/sources.list.d/kelvarine-deb-src
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822: every stanza whose types include deb, with deb-src instead.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|\n|$)/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
    done | as_root tee "$list.sources" >/dev/null
    [ -s "$list.sources" ] || as_root rm -f "$list.sources"
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/^deb \(.*\)$/deb-src \1/p' | as_root tee "$list.list" >/dev/null
    [ -s "$list.list" ] || as_root rm -f "$list.list"
    as_root apt-get update -qq >/dev/null
}

# sdl_source: the directory of Debian's own source of the installed libsdl2-dev, fetched
# with apt-get source into the cache on first use. Prints the directory.
sdl_source() {
    local version
    version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null) || {
        echo "sdl_source: libsdl2-dev is not installed" >&2
        return 1
    }
    local dir="$KELVARINE_CACHE/src/libsdl2-$version"
    if [ ! -f "$dir/CMakeLists.txt" ]; then
        need_packages dpkg-dev >&2
        add_deb_src >&2
        local work
        work=$(mktemp -d)
        echo "Fetching Debian's source of SDL2 $version into $KELVARINE_CACHE/src" >&2
        (cd "$work" && apt-get source -qq "libsdl2=$version" >/dev/null 2>&1) || {
            echo "sdl_source: apt-get source libsdl2=$version failed" >&2
            rm -rf "$work"
            return 1
        }
        mkdir -p "$KELVARINE_CACHE/src"
        rm -rf "$dir"
        mv "$work"/libsdl2-*/ "$dir"
        rm -rf "$work"
    fi
    echo "$dir"
}
