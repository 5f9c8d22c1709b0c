# Shared by the run, test and benchmark scripts. Source it; do not run it.

# need_packages PKG...: installs the Debian packages that are missing, with sudo only
# when not root.
need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the program needs.
BUILD_PACKAGES=(g++ make cmake pkg-config libsdl2-dev)
# What showing it on a virtual display needs: the X server, Mesa's software GL driver
# (the accelerated renderer runs on it there), and what kelvarine-xwin links.
DISPLAY_PACKAGES=(xvfb libgl1-mesa-dri libglx-mesa0 libx11-dev zlib1g-dev)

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
