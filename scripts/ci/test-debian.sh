#!/usr/bin/env bash
# Runs the README's two commands on another Debian suite, as a new user of it would: in a
# brand-new minimal root of SUITE (mmdebstrap --variant=minbase from this machine's own
# mirror), into which the project is cloned, with git there as a user who cloned has it.
# There the test command runs whole, as a user runs it: the Release build and its suite, the
# scripts' own tests among them, then the AddressSanitizer + UBSan build and its suite, on
# that suite's GCC and its sanitizers. Then the run command, without a display, must leave
# the exact board as its screenshot (checked there by the build's kelvarine-check-board);
# last, scripts/ci/test-sway.sh shows the program under sway with the driver SDL takes by
# itself, and compares the driver it takes beside an X display with a plain SDL program's.
#
#   scripts/ci/test-debian.sh bullseye    # Debian 11: SDL 2.0.14, CMake 3.18, GCC 10
#   scripts/ci/test-debian.sh bookworm    # Debian 12: SDL 2.26, the host's own (not in CI)
#   scripts/ci/test-debian.sh trixie      # Debian 13: SDL 2.32
#   scripts/ci/test-debian.sh sid         # unstable: sdl2-compat on SDL3
#
# What is tested is the committed HEAD of this clone (uncommitted changes are not). The
# root is made under ${TMPDIR:-/var/tmp} and deleted afterwards, whatever the outcome; its
# tarball is kept in $KELVARINE_CACHE/roots/, and so are the packages its apt downloads
# (debian_root in scripts/internal/lib.sh), so a second run downloads nothing it has. The
# screenshot and sway's capture are kept as build/kelvarine-SUITE-run.png and
# build/kelvarine-SUITE-sway.png. KELVARINE_JOBS is passed on into the root. Needs no root
# where user namespaces are allowed (ns_run in lib.sh says what to do where they are not),
# but mmdebstrap, uidmap, zstd and git installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

if [ $# -ne 1 ]; then
    echo "usage: scripts/ci/test-debian.sh SUITE" >&2
    exit 2
fi
suite=$1

need_packages git
root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-$suite.XXXXXX")
trap 'remove_root "$root"' EXIT
debian_root "$suite" "$root"

# A user who cloned the project has git, which the scripts' own tests need.
in_root "$root" sh -c 'apt-get -q update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get -q -y install --no-install-recommends git >/dev/null'
git clone -q --no-hardlinks . "$root/root/kelvarine"
# In the root, apt-get's output goes to the clone's build/apt.log as on the host.
echo "=== Debian $suite: $(in_root "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME"')"
jobs=()
[ -n "${KELVARINE_JOBS:-}" ] && jobs=(KELVARINE_JOBS="$KELVARINE_JOBS")
clone=$root/root/kelvarine
in_root "$root" env "${jobs[@]}" bash -c 'cd /root/kelvarine && bash scripts/test.sh'

echo "=== Debian $suite: the README's run command, without a display"
in_root "$root" env "${jobs[@]}" bash -c 'cd /root/kelvarine && bash scripts/run.sh &&
    build/kelvarine-check-board build/kelvarine-screenshot.png'
mkdir -p build
cp "$clone/build/kelvarine-screenshot.png" "build/kelvarine-$suite-run.png"

echo "=== Debian $suite: weston: the driver SDL takes by itself beside an X display, and the board at scales 1 and 2"
in_root "$root" env "${jobs[@]}" bash -c 'cd /root/kelvarine && bash scripts/ci/test-wayland.sh --short'

echo "=== Debian $suite: under sway, the driver SDL takes by itself"
status=0
in_root "$root" env "${jobs[@]}" bash -c 'cd /root/kelvarine && bash scripts/ci/test-sway.sh' ||
    status=$?
cp "$clone/build/kelvarine-sway.png" "build/kelvarine-$suite-sway.png" 2>/dev/null || true
exit "$status"
