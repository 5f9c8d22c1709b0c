# Shared by the run, test and benchmark scripts. Source it; do not run it.
# shellcheck shell=bash disable=SC2034
# (The package lists below are for the scripts that source this.)

# need_packages PKG...: installs the Debian packages that are missing, with sudo only
# when not root (neither root nor sudo: it says so, names them and fails). apt-get's own
# output goes to build/apt.log; one line says what is being installed, one more what it
# waits for while another holds a lock, and a failure shows the end of the log.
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
        LC_ALL=C dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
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
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "Installing ${missing[*]} needs root or sudo, and this is neither root nor has sudo:" \
            "install them as root (apt-get install ${missing[*]}), or run this as root"
        return 1
    fi
    local log=build/apt.log
    mkdir -p build
    echo "Installing ${missing[*]} (apt-get's output: $log)"
    # (The log's lines that say what it waits for are shown as well.)
    if ! (set -o pipefail && apt_install "${missing[@]}" 2>&1 | tee "$log" |
        awk '/^Waiting while another / { print; fflush() }'); then
        echo "apt-get could not install ${missing[*]}; the end of $log:"
        tail -n 20 "$log"
        return 1
    fi
}

# apt_install PKG...: apt-get update, then installs PKG without what they recommend (as
# root). apt refuses a second update while one runs, so the project's scripts take turns
# at this, on APT_LOCK; flock holds it and closes it for apt, so that no daemon a package
# starts keeps it. Another apt (unattended upgrades, say) is waited for (apt_get).
apt_install() {
    local script="apt_get update -q && DEBIAN_FRONTEND=noninteractive apt_get install -y -q --no-install-recommends \"\$@\""
    script="$(declare -f as_root apt_get); APT_LOCK_TIMEOUT=$APT_LOCK_TIMEOUT; $script"
    # flock, holding APT_LOCK (given after its options) while the script runs.
    local flock=(as_root env ${APT_CONFIG:+APT_CONFIG="$APT_CONFIG"} flock -o)
    local run=(bash -c "$script" apt-get "$@") rc=0
    "${flock[@]}" -n -E 75 "$APT_LOCK" "${run[@]}" || rc=$?
    if [ $rc = 75 ]; then
        echo "Waiting while another run holds $APT_LOCK"
        rc=0
        "${flock[@]}" "$APT_LOCK" "${run[@]}" || rc=$?
    fi
    return $rc
}

# How long, in seconds, apt_get waits while another apt holds apt's locks.
APT_LOCK_TIMEOUT=600

# apt_get ARG...: apt-get ARG... as root (as_root; apt's configuration, APT_CONFIG, kept),
# with apt's messages in English. While another apt (unattended upgrades, say) holds one of
# apt's locks, that of its lists or dpkg's two, it waits, for up to APT_LOCK_TIMEOUT
# seconds, saying once on standard error which lock it waits for; when the time is up, one
# sentence says so and it fails. apt itself waits for dpkg's locks (DPkg::Lock::Timeout;
# apt 2.2 does so without a word when not on a terminal), so it is first run without that
# wait, to see whether it would wait. apt has no such wait for the lock of its lists (apt
# 2.2 to 3.3 fail at once), so apt-get update is run again each second while that is held.
apt_get() {
    local lists admin deadline=$((SECONDS + APT_LOCK_TIMEOUT)) err waiting=no wait=0 held rc
    lists=$(apt-config shell lists Dir::State::Lists/d admin Dir::State::status/f) &&
        eval "$lists" || return 1
    admin=${admin%/*}/
    err=$(mktemp) || return 1
    while :; do
        rc=0
        as_root env LC_ALL=C ${APT_CONFIG:+APT_CONFIG="$APT_CONFIG"} \
            apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2>"$err" || rc=$?
        # Which lock another holds, by apt's words: at once, or once its own wait is up.
        # (dpkg's lock-frontend before its lock, whose name begins that one's.)
        held=
        if grep -qF "Could not get lock ${lists}lock" "$err"; then
            held=${lists}lock
        elif grep -qF -e "Could not get lock ${admin}lock-frontend" \
            -e "(${admin}lock-frontend), is another process using it?" "$err"; then
            held=${admin}lock-frontend
        elif grep -qF -e "Could not get lock ${admin}lock" \
            -e "(${admin}), is another process using it?" "$err"; then
            held=${admin}lock
        fi
        if [ $rc = 0 ] || [ -z "$held" ]; then
            cat "$err" >&2
            rm -f "$err"
            return $rc
        fi
        if [ $SECONDS -ge $deadline ]; then
            rm -f "$err"
            echo "apt-get $1 failed: another apt held $held for $APT_LOCK_TIMEOUT seconds." >&2
            return 1
        fi
        if [ $waiting = no ]; then
            echo "Waiting while another apt holds $held" >&2
            waiting=yes
        fi
        sleep 1
        wait=$((deadline > SECONDS ? deadline - SECONDS : 0))
    done
}

# with_lock LOCK CMD [ARG...]: runs CMD in this shell while holding an exclusive flock on the
# file LOCK (made when missing), and returns CMD's status; CMD does not run when the lock
# cannot be taken (the status is then 1). Runs that share a cache take turns at each step
# that fills it this way, and each step looks again, once it holds the lock, whether another
# run has done its work meanwhile. A run that has to wait says so on standard error. Each
# call holds its lock on a descriptor of its own, so a step may take another lock inside.
# (Called where errexit does not hold: CMD checks every step itself.)
with_lock() {
    local lock=$1 fd rc=0
    shift
    take_lock "$lock" fd || return 1
    "$@" || rc=$?
    drop_lock "$fd"
    return $rc
}

# take_lock LOCK [VAR]: waits for and takes the exclusive flock on the file LOCK (made when
# missing) on a new descriptor, and puts that descriptor's number in the caller's variable
# VAR; it holds the lock until drop_lock "$VAR" or until the process ends. Fails, holding
# nothing, when the lock cannot be taken. For a step that errexit must hold in, where
# with_lock cannot run it. Every process started meanwhile inherits the descriptor, and with
# it the lock, which drop_lock gives up for all of them (a process that ends without
# drop_lock leaves it to those).
take_lock() {
    local take_lock_fd
    mkdir -p "$(dirname "$1")" 2>/dev/null
    [ -e "$1" ] || : >>"$1" || return 1
    exec {take_lock_fd}<"$1" || return 1
    if ! flock -n "$take_lock_fd"; then
        echo "Waiting while another run holds $1" >&2
        flock "$take_lock_fd" || {
            exec {take_lock_fd}<&-
            return 1
        }
    fi
    [ -z "${2:-}" ] || printf -v "$2" %s "$take_lock_fd"
}

# drop_lock FD: gives up the lock that take_lock took on descriptor FD, also for the
# processes that inherited it (a daemon that a step started, say), and closes FD.
drop_lock() {
    local fd=$1
    flock -u "$fd"
    exec {fd}<&-
}

# cache_fill PATH READY MAKE [ARG...]: makes PATH, a folder or file of the cache, with
# MAKE ARG... PATH unless READY PATH says it is there, holding PATH.lock meanwhile: runs
# started together make it once, and the later one waits and then takes it.
cache_fill() {
    local path=$1 ready=$2
    shift 2
    "$ready" "$path" && return 0
    with_lock "$path.lock" cache_fill_locked "$path" "$ready" "$@"
}

cache_fill_locked() {
    local path=$1 ready=$2
    shift 2
    "$ready" "$path" || { "$@" "$path" && "$ready" "$path"; }
}

# The builder: the scripts that build and check a Debian package in its root, this tree's;
# deb_builder_into ROOT copies them into ROOT's /root/builder/, where build-deb.sh runs
# with the other two beside it.
DEB_BUILDER=(scripts/internal/build-deb.sh scripts/internal/check-hardening.sh scripts/internal/lib.sh)
deb_builder_into() { mkdir -p "$1/root/builder" && cp "${DEB_BUILDER[@]}" "$1/root/builder/"; }

# tree_epoch DIR [GIVEN]: the time stamp of the packages of the tree in DIR: GIVEN (the
# SOURCE_DATE_EPOCH the run was given) for this tree (.), when set, else its commit's time;
# empty when it has neither.
tree_epoch() {
    if [ "$1" = . ] && [ -n "${2:-}" ]; then
        echo "$2"
    else
        git -C "$1" log -1 --format=%ct 2>/dev/null || true
    fi
}

# deb_entry STAMP: the cache's folder of the Debian package made from STAMP (what
# scripts/package.sh's deb_stamp says it is made from), which holds the package, its
# checksum, the build's log and the stamp (made whole, then renamed into place).
deb_entry() {
    local key
    key=$(sha256sum <<<"$1")
    echo "$KELVARINE_CACHE/debs/${key%% *}"
}

# deb_store FROM STAMP: keeps the package in FROM in the cache under STAMP (runs that built
# the same at once keep the first).
deb_store() {
    local entry part
    entry=$(deb_entry "$2")
    [ -d "$entry" ] && return 0
    mkdir -p "${entry%/*}"
    part=$(mktemp -d "$entry.XXXXXX.part")
    cp "$1"/* "$part/" && echo "$2" >"$part/stamp" && chmod 755 "$part" &&
        mv -T "$part" "$entry" 2>/dev/null || rm -rf "$part"
}

# The lock that this project's scripts hold for their own apt-get calls on this machine.
APT_LOCK=/tmp/kelvarine-apt.lock

# How many jobs every script's builds run: KELVARINE_JOBS, or one per processor. (CTest's:
# TEST_JOBS, below.)
BUILD_JOBS=${KELVARINE_JOBS:-$(nproc)}

# What building and running the program needs, and all that it needs.
BUILD_PACKAGES=(g++ make cmake pkg-config libsdl2-dev)
# What kelvarine-xwin, the X client that waits for the window, captures it as a PNG and
# closes it, is built with: scripts/run.sh needs it without a display.
XWIN_PACKAGES=(libx11-dev libpng-dev)
# What the test suite builds against: GoogleTest, and the X libraries that the X tools and
# the tests link (XTest moves the pointer as a real mouse does, libpng writes and reads
# the captures), Python with Pillow for the web checkers' and the icon's tests, the
# linters of the Python and the shell, and appstreamcli, which the releases' test and the
# packages' texts take their AppStream releases from. The release and asan builds build
# the tests, and fail at configure without these.
TEST_PACKAGES=(libgtest-dev libxtst-dev python3 python3-pil pyflakes3 shellcheck appstream
    "${XWIN_PACKAGES[@]}")
# What showing it on a virtual display needs: the X server and Mesa's software GL driver
# (the accelerated renderer runs on it there).
DISPLAY_PACKAGES=(xvfb libgl1-mesa-dri libglx-mesa0)
# debian_python ARG...: Debian's own python3 (once apt installed it), for the checkers that
# import the modules apt installs (python3-pil): a python3 earlier on PATH (pyenv's, say)
# may not see them.
debian_python() {
    if [ -x /usr/bin/python3 ]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}
# What showing it under weston needs: the compositor (its screenshot client is in the same
# package), Mesa's EGL for SDL's renderer on Wayland, and Python for the pointer's moves.
WAYLAND_PACKAGES=(weston libegl-mesa0 xkb-data python3)
# What showing it under sway needs: the compositor, its background and its screenshot
# client (grim), Mesa's EGL, the keyboard data sway starts with, and Python for sway's tree.
SWAY_PACKAGES=(sway swaybg grim libegl-mesa0 xkb-data python3)

# project_version [TREE]: the project's version, as project() in TREE's CMakeLists.txt (this
# tree's by default) states it.
project_version() {
    sed -n 's/^project(Kelvarine VERSION \([0-9.]*\).*/\1/p' "${1:-.}/CMakeLists.txt"
}

# set_project_version TREE VERSION: makes VERSION the project's version in TREE's
# CMakeLists.txt.
set_project_version() {
    sed -i "s/^project(Kelvarine VERSION $(project_version "$1")/project(Kelvarine VERSION $2/" \
        "$1/CMakeLists.txt"
}

# need_cmake: says in one sentence, and fails, when CMake is missing or older than the
# build's minimum (cmake_minimum_required in CMakeLists.txt). Run from the source folder.
need_cmake() {
    local found needed
    needed=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
    # (Where there is no CMake, the pipeline fails: found stays empty, and errexit holds
    # off until the sentence is out.)
    found=$(LC_ALL=C cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9][0-9.]*\).*/\1/p') ||
        found=
    if [ -z "$found" ]; then
        echo "No CMake found, but Kelvarine needs CMake $needed or later." >&2
        return 1
    fi
    if [ "$(printf '%s\n%s\n' "$needed" "$found" | LC_ALL=C sort -V | head -n 1)" != "$needed" ]; then
        echo "CMake $found found, but Kelvarine needs CMake $needed or later." >&2
        return 1
    fi
}

# build_folder NAME: the folder of the build of preset NAME (cmake/presets/NAME.cmake), as
# the preset has it: build/ for release, build-NAME/ for the others.
build_folder() {
    if [ "$1" = release ]; then echo build; else echo "build-$1"; fi
}

# configure_build NAME FOLDER [ARG...]: configures FOLDER with preset NAME's settings as
# `cmake --preset NAME` does, on any CMake: the preset's one setting, KELVARINE_PRESET,
# names them (cmake/Presets.cmake). The ARGs come after. Run from the source folder.
configure_build() {
    cmake -S . -B "$2" -DKELVARINE_PRESET="$1" "${@:3}"
}

# CTest's jobs in every script: KELVARINE_JOBS, or the test presets' 4.
TEST_JOBS=${KELVARINE_JOBS:-4}
# run_tests FOLDER [ARG...]: the tests of the build in FOLDER, run as the test presets run
# them (CTest in the folder, as CTest before 3.20 has no --test-dir): TEST_JOBS at once, a
# failing test's output shown, a run that finds no tests failed. Which tests there are, and
# how long each may take, the build itself says. The ARGs come after.
run_tests() {
    (cd "$1" && ctest --output-on-failure --no-tests=error --parallel "$TEST_JOBS" "${@:2}")
}

# program_build TARGET...: sets `build_dir` to the build folder of the scripts that show the
# program on a display (test-wayland.sh, test-sway.sh) and builds the TARGETs there: the
# folder KELVARINE_BUILD names, configured already (test-second-board.sh's, of another
# board), or else the release build's build/, configured here.
program_build() {
    if [ -n "${KELVARINE_BUILD:-}" ]; then
        build_dir=$KELVARINE_BUILD
    else
        build_dir=build
        configure_build release "$build_dir" >/dev/null
    fi
    cmake --build "$build_dir" --parallel "$BUILD_JOBS" --target "$@" >/dev/null
}

# For a script of checks: checks_start makes `work`, a folder deleted when the script ends,
# and sets the counts `checks` and `failures` to 0; verdict NAME FILE counts the check NAME,
# passed when FILE is empty, else failed and FILE's lines shown; checks_end SCRIPT says how
# many passed and fails unless all did.
checks_start() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    checks=0
    failures=0
}

verdict() {
    checks=$((checks + 1))
    [ -s "$2" ] || { echo "ok: $1" && return; }
    echo "FAILED: $1:" && sed 's/^/    /' "$2"
    failures=$((failures + 1))
}

checks_end() {
    echo "$1: $((checks - failures)) of $checks checks passed"
    [ "$failures" -eq 0 ]
}

# wait_for PID SECONDS TEST...: waits until `test TEST...` holds, while process PID runs,
# for at most SECONDS; fails when it does not hold then.
wait_for() {
    local pid=$1 deadline=$((SECONDS + $2))
    shift 2
    while ! test "$@" && kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    test "$@"
}

# wait_written FILE PID SECONDS: waits until FILE has something in it, while process PID
# runs, for at most SECONDS; fails when it is still empty then.
wait_written() { wait_for "$2" "$3" -s "$1"; }

# wait_ended PID SECONDS: waits until process PID has ended, for at most SECONDS; fails
# when it still runs then.
wait_ended() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    ! kill -0 "$1" 2>/dev/null
}

# tree_archive [TAR-OPTION...]: a tar archive, on standard output, of this tree's files:
# what git knows of (committed, changed and new, without what it ignores, the builds among
# them), or where this is no git clone, everything but the builds, dist/ and .git.
# shellcheck disable=SC2120 # (scripts/package.sh passes options)
tree_archive() {
    if git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard | tar --null -T - "$@" -cf -
    else
        tar --exclude='./build*' --exclude=./dist --exclude=./.git "$@" -cf - .
    fi
}

# copy_tree DIR: copies this tree's files (tree_archive) into DIR (made when missing).
copy_tree() {
    # shellcheck disable=SC2119 # (this archive needs no options)
    mkdir -p "$1" && tree_archive | tar -xf - -C "$1"
}

# start_xvfb: starts a virtual X server on a free display, of XVFB_SCREEN pixels (WxH,
# 1024x768 when unset), exports DISPLAY and sets XVFB_PID. Stop it with stop_xvfb.
start_xvfb() {
    local ready
    ready=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768}x24" -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$ready" ] && break
        sleep 0.1
    done
    if [ ! -s "$ready" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$ready"
        return 1
    fi
    DISPLAY=":$(head -n1 "$ready")"
    export DISPLAY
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

# as_root CMD...: runs CMD as root, with sudo only when not root already; without sudo,
# says that CMD needs root and fails.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "This needs root, and there is no sudo here: run it as root ($*)" >&2
        return 1
    fi
}

# add_deb_src: makes apt's source packages reachable by mirroring every binary package
# entry of the machine's own apt sources as a deb-src entry (nothing is added when one is
# there already).
add_deb_src() {
    if LC_ALL=C apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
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
    apt_get update -qq >/dev/null
}

# sdl_source: the directory of Debian's own source of SDL2, fetched with apt-get source
# into the cache on first use. Prints the directory. That is the source of the installed
# libsdl2-dev where SDL2 itself provides it; where another package does (sdl2-compat, on
# SDL3), it is the newest source of SDL2 itself that apt knows.
sdl_source() {
    local source version
    source=$(dpkg-query -W -f='${source:Package}' libsdl2-dev 2>/dev/null) || {
        echo "sdl_source: libsdl2-dev is not installed" >&2
        return 1
    }
    if [ "$source" = libsdl2 ]; then
        version=$(dpkg-query -W -f='${source:Version}' libsdl2-dev)
    else
        need_packages dpkg-dev >&2
        add_deb_src >&2
        version=$(LC_ALL=C apt-cache showsrc libsdl2 2>/dev/null | sed -n 's/^Version: //p' |
            while read -r v; do echo "$v"; done | LC_ALL=C sort -V | tail -n 1)
        if [ -z "$version" ]; then
            echo "sdl_source: libsdl2-dev comes from $source, and apt knows no source of SDL2 itself" >&2
            return 1
        fi
    fi
    local dir="$KELVARINE_CACHE/src/libsdl2-$version"
    if [ ! -f "$dir/CMakeLists.txt" ]; then
        with_lock "$dir.lock" fetch_sdl_source "$version" "$dir" || return 1
    fi
    echo "$dir"
}

# fetch_sdl_source VERSION DIR: fetches Debian's source of SDL2 VERSION into DIR, unless it is
# there already. It is fetched aside in the cache and moved into place whole.
fetch_sdl_source() {
    local version=$1 dir=$2
    [ -f "$dir/CMakeLists.txt" ] && return 0
    need_packages dpkg-dev >&2
    add_deb_src >&2
    local work
    mkdir -p "$KELVARINE_CACHE/src" && work=$(mktemp -d "$KELVARINE_CACHE/src/.fetch.XXXXXX") ||
        return 1
    echo "Fetching Debian's source of SDL2 $version into $KELVARINE_CACHE/src" >&2
    # A mirror that lacks the package's Debian part still serves the upstream
    # tarball, which is then built as it is, without Debian's patches.
    (cd "$work" && { apt-get source -qq "libsdl2=$version" >/dev/null 2>&1 ||
        { rm -rf ./* && apt-get source -qq --tar-only "libsdl2=$version" >/dev/null 2>&1 &&
            echo "sdl_source: only the upstream tarball of SDL2 $version could be fetched" >&2 &&
            tar -xf libsdl2_*.orig.tar.*; }; }) || {
        echo "sdl_source: apt-get source libsdl2=$version failed" >&2
        rm -rf "$work"
        return 1
    }
    local tree
    tree=$(dirname "$(ls "$work"/*/CMakeLists.txt | head -n 1)")
    rm -rf "$dir"
    mv "$tree" "$dir"
    rm -rf "$work"
}

# debian_mirror: the Debian archive that the machine's own apt sources name (the first
# entry for the machine's own suite), for roots of other suites.
debian_mirror() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local uri
    uri=$(awk -v want="$codename" 'BEGIN { RS = "" }
        /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|\n|$)/ && /(^|\n)Components:[^\n]*main/ {
            u = ""; s = ""
            n = split($0, line, "\n")
            for (i = 1; i <= n; i++) {
                if (line[i] ~ /^URIs:/) { sub(/^URIs:[[:space:]]*/, "", line[i]); split(line[i], w, /[[:space:]]+/); u = w[1] }
                if (line[i] ~ /^Suites:/) s = " " line[i] " "
            }
            if (u != "" && (want == "" || index(s, " " want " "))) { print u; exit }
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
    if [ -z "$uri" ]; then
        uri=$(awk -v want="$codename" '$1 == "deb" && $0 ~ / main/ {
                  for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if (want == "" || $(i + 1) == want) { print $i; exit } break } }' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null)
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

# ns_run CMD [ARG...]: runs CMD in mount and process namespaces of its own (its /proc shows
# its own processes alone), as root of a user namespace of its own when this is not root:
# this user is its root, and this user's range of /etc/subuid and /etc/subgid its other
# users (root runs CMD as itself). Whatever CMD mounts and starts ends with it. Fails with one sentence where the kernel or
# /etc/subuid do not allow that.
ns_run() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --mount --propagation private --pid --fork --mount-proc --kill-child -- "$@"
        return
    fi
    if ! unshare --map-auto --map-root-user true 2>/dev/null; then
        echo "The Debian roots need user namespaces with a range of /etc/subuid and /etc/subgid for $(id -un), which this machine does not allow: add one (as root: usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $(id -un)), allow user namespaces (sysctl user.max_user_namespaces, and kernel.unprivileged_userns_clone or kernel.apparmor_restrict_unprivileged_userns where the kernel has them), or run this as root." >&2
        return 1
    fi
    # (As root there, with root's programs on PATH: piuparts, chroot.)
    unshare --map-auto --map-root-user --mount --propagation private --pid --fork --mount-proc \
        --kill-child -- env PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" "$@"
}

# debian_root SUITE DIR [ARCH]: makes DIR (new or empty) a brand-new minimal root of
# Debian SUITE for ARCH (a Debian architecture; the machine's own when not given), unpacked
# from its tarball (root_tarball). A root of another architecture runs its programs under
# qemu-user, which binfmt_misc must have registered (as scripts/ci/test-package.sh does).
# What the root's apt downloads is kept in $KELVARINE_CACHE/roots/SUITE[-ARCH]-archives/:
# a new root's apt starts with those packages in a folder of its own, and remove_root adds
# what it downloaded, so a later root of the suite downloads nothing it has. Unpacked as
# root of a user namespace (ns_run): the root's files belong to this user and its
# subordinate ids, and are changed and deleted through in_root and remove_root.
debian_root() {
    local suite=$1 dir=$2 arch=${3:-} name tarball
    name=$(root_name "$suite" "$arch")
    tarball=$(root_tarball "$suite" "$arch") || return 1
    mkdir -p "$dir"
    # (Device nodes cannot be made in a user namespace; in_root binds the machine's /dev.)
    # A root that others cannot enter (mktemp's mode) keeps apt's own user out of it.
    ns_run sh -c 'tar -C "$1" --numeric-owner --exclude="./dev/*" -xf "$2" &&
        chmod 0755 "$1" && cp /etc/resolv.conf "$1/etc/resolv.conf"' sh "$dir" "$tarball" ||
        return 1
    # apt allows one user of its folder at a time, so each root has its own, filled with
    # links to the packages kept so far (copies where the cache is on another file system).
    local archives="$KELVARINE_CACHE/roots/$name-archives" apt_dir=$dir/var/cache/apt/archives
    mkdir -p "$archives" "$apt_dir/partial"
    find "$archives" -maxdepth 1 -name '*.deb' -type f -exec sh -c \
        'for f; do ln "$f" "$0/" 2>/dev/null || cp "$f" "$0/"; done' "$apt_dir" {} +
    echo "$archives" >"$dir/.kelvarine-archives"
}

# root_name SUITE [ARCH]: the name of SUITE's roots for ARCH in the cache: SUITE for the
# machine's own architecture, SUITE-ARCH for another.
root_name() {
    local own
    own=$(dpkg --print-architecture 2>/dev/null || true)
    if [ -z "${2:-}" ] || [ "$2" = "$own" ]; then echo "$1"; else echo "$1-$2"; fi
}

# root_tarball SUITE [ARCH]: the kept tarball of SUITE's minimal root for ARCH,
# $KELVARINE_CACHE/roots/SUITE[-ARCH]-root.tar.zst, made first when it is missing
# (make_root_tarball). Prints its path.
root_tarball() {
    local tarball own
    tarball="$KELVARINE_CACHE/roots/$(root_name "$1" "${2:-}")-root.tar.zst"
    own=$(dpkg --print-architecture 2>/dev/null || true)
    if [ ! -s "$tarball" ]; then
        with_lock "$tarball.lock" make_root_tarball "$1" "${2:-$own}" "$tarball" >&2 || return 1
    fi
    echo "$tarball"
}

# make_root_tarball SUITE ARCH TARBALL: a minimal root of SUITE for ARCH from the machine's
# own mirror, made by mmdebstrap --mode=unshare (no root needed where user namespaces are
# allowed) and packed as TARBALL (written aside and moved into place), unless TARBALL is
# there already. Its settings live inside the root alone: its apt accepts a suite whose
# Release file is past its date and keeps what it downloads; dpkg need not sync every
# file it writes, and man-db (which lintian brings) need not index the manual pages, which
# takes it half a minute, since a root lives for one test.
make_root_tarball() {
    local suite=$1 arch=$2 tarball=$3
    [ -s "$tarball" ] && return 0
    need_packages mmdebstrap uidmap zstd || return 1
    # (mmdebstrap runs a root of another architecture's programs under qemu-user.)
    [ "$arch" = "$(dpkg --print-architecture)" ] || need_packages arch-test || return 1
    ns_run true || return 1
    local part=${tarball%.tar.zst}.part.tar.zst mirror log
    mirror=$(debian_mirror)
    log=${tarball%.tar.zst}.log
    mkdir -p "$(dirname "$tarball")" || return 1
    echo "Making a minimal Debian $suite for $arch from $mirror (once; kept in $tarball)"
    if ! mmdebstrap --mode=unshare --variant=minbase --architectures="$arch" \
        --aptopt='Acquire::Check-Valid-Until "false"' \
        --aptopt='Binary::apt::APT::Keep-Downloaded-Packages "true"' \
        --dpkgopt=force-unsafe-io \
        --customize-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
        "$suite" "$part" "$mirror" >"$log" 2>&1; then
        echo "mmdebstrap of $suite for $arch failed; the end of its log:"
        tail -n 20 "$log"
        rm -f "$part" "$log"
        return 1
    fi
    rm -f "$log"
    mv "$part" "$tarball"
}

# in_root DIR CMD [ARG...]: runs CMD chrooted in DIR as its root (in a user namespace where
# this is not root: ns_run), with the mounts of with_root_mounts, in a clean environment
# (HOME=/root, CI kept).
in_root() {
    local dir=$1
    shift
    with_root_mounts "$dir" /usr/sbin/chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${CI:+CI=$CI} "$@"
}

# with_root_mounts DIR CMD [ARG...]: runs CMD, on this machine, as root of ns_run's
# namespaces, with the machine's /dev and /sys bound into the root DIR and a /proc of its
# own there. The mounts, and every process CMD started, end with the call.
with_root_mounts() {
    ns_run bash -c '
        dir=$1
        shift
        mount --rbind /dev "$dir/dev" && mount --rbind /sys "$dir/sys" || exit 1
        mount -t proc proc "$dir/proc" 2>/dev/null || mount --rbind /proc "$dir/proc" || exit 1
        exec "$@"
    ' with_root_mounts "$@"
}

# remove_root DIR: adds the packages that its apt downloaded to the kept ones, and deletes
# it (as in_root's root, which owns its files).
remove_root() {
    local dir=$1
    [ -d "$dir" ] || return 0
    keep_root_downloads "$dir"
    ns_run rm -rf "$dir"
}

# keep_root_downloads DIR: moves the packages that DIR's apt downloaded into the kept folder
# that debian_root named, each under its own name in one step (a link, or a copy moved into
# place), so that roots removed side by side add to it without harm.
keep_root_downloads() {
    local dir=$1 archives deb name
    [ -f "$dir/.kelvarine-archives" ] || return 0
    archives=$(cat "$dir/.kelvarine-archives")
    mkdir -p "$archives" || return 0
    for deb in "$dir"/var/cache/apt/archives/*.deb; do
        [ -f "$deb" ] || continue
        name=${deb##*/}
        [ -e "$archives/$name" ] && continue
        ln "$deb" "$archives/$name" 2>/dev/null && continue
        [ -e "$archives/$name" ] && continue
        cp "$deb" "$archives/.$name.$$" && mv -f "$archives/.$name.$$" "$archives/$name" ||
            rm -f "$archives/.$name.$$"
    done
}

# unpack_zip ZIP DIR FILE: unpacks a package's ZIP alone into DIR (emptied first), where
# its one folder must hold FILE. Prints that folder.
unpack_zip() {
    local zip=$1 dir=$2 file=$3 folder
    rm -rf "$dir" && mkdir -p "$dir" && unzip -q "$zip" -d "$dir" || return 1
    folder=$(echo "$dir"/*/)
    folder=${folder%/}
    if [ ! -f "$folder/$file" ]; then
        echo "$zip holds no $file in a folder of its own" >&2
        return 1
    fi
    echo "Testing $zip, unpacked into $folder" >&2
    echo "$folder"
}

# SDL's CMake options that turn off every driver needing a library beyond the C library:
# an SDL2 of the offscreen and dummy drivers alone (the big-endian test's, the cache test's).
SDL_NO_SYSTEM_DRIVERS=()
for option in X11 WAYLAND KMSDRM RPI VIVANTE DIRECTFB OPENGL OPENGLES VULKAN DBUS IBUS \
    ALSA PULSEAUDIO PIPEWIRE JACK ESD ARTS NAS SNDIO OSS LIBSAMPLERATE HIDAPI CCACHE; do
    SDL_NO_SYSTEM_DRIVERS+=("-DSDL_$option=OFF")
done
unset option

# sdl_path_map SOURCE BUILD NAME: the compiler options that write SDL's SOURCE folder as its
# own name (libsdl2-VERSION) and its BUILD folder as NAME, in file names the compiler
# records (__FILE__, debug information).
sdl_path_map() {
    echo "-ffile-prefix-map=$1=$(basename "$1") -ffile-prefix-map=$2=$3"
}

# The name that SDL2 builds for a package's target carry in the cache beside SDL's version
# and the target: a build made before they were made the same bytes wherever they are
# built (sdl_path_map; for Windows, no time stamp) is not taken.
SDL_PACKAGE_BUILD=reproducible

# build_sdl_from_source PREFIX NAME CMAKE-ARGS...: builds Debian's source of SDL2
# (sdl_source) with SDL's CMake, in Release and with the arguments given, and installs it
# into PREFIX, which appears only once the install is complete. Callers hold PREFIX's lock
# (cache_fill), so that two runs never build the same one at once. NAME is the target, for
# the messages. BUILD_JOBS caps the build jobs. The source's and the build's folders are
# mapped to their names alone (sdl_path_map), so that what is built carries no path of the
# cache. (Called where errexit does not hold: every step checks.)
build_sdl_from_source() {
    local prefix=$1 name=$2 source work
    shift 2
    source=$(sdl_source) || return 1
    mkdir -p "$KELVARINE_CACHE" || return 1
    work=$(mktemp -d "$KELVARINE_CACHE/build-sdl2-$name.XXXXXX") || return 1
    echo "Building SDL2 for $name from $source into $prefix"
    if ! CFLAGS="${CFLAGS:+$CFLAGS }$(sdl_path_map "$source" "$work" "build-sdl2-$name")" \
        cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$work/install" -DSDL_TEST=OFF "$@" >"$work/log" 2>&1 ||
        ! cmake --build "$work/build" --parallel "$BUILD_JOBS" \
            >>"$work/log" 2>&1 ||
        ! cmake --install "$work/build" >>"$work/log" 2>&1; then
        tail -n 60 "$work/log"
        rm -rf "$work"
        echo "building SDL2 for $name failed" >&2
        return 1
    fi
    rm -rf "$prefix"
    mv -T "$work/install" "$prefix" && rm -rf "$work"
}

# probed_driver PID FILE: the video driver that the SDL probe (KELVARINE_PROBE_DRIVER=FILE)
# writes for the program PID as it makes its window, once written; fails when the program
# ends or 30 s pass first.
probed_driver() {
    wait_written "$2" "$1" 30 && cat "$2"
}

# expected_driver PLAIN: the video driver the program must take by itself with both an X
# display and a Wayland desktop there, where a plain SDL program takes PLAIN: Wayland on
# SDL 2 itself from 2.26 on (libsdl2-dev from Debian's libsdl2), else what SDL takes by
# itself (SDL 2.0.14; SDL 3 beneath sdl2-compat).
expected_driver() {
    local package version
    package=$(dpkg-query -W -f='${source:Package}' libsdl2-dev 2>/dev/null || echo libsdl2)
    version=$(pkg-config --modversion sdl2)
    if [ "$package" != sdl2-compat ] &&
        [ "$(printf '%s\n%s\n' 2.26.0 "$version" | sort -V | head -n 1)" = 2.26.0 ]; then
        echo wayland
    else
        echo "$1"
    fi
}
