#!/usr/bin/env bash
# Runs the README's test command on another Debian suite, as a new user of it would: in a
# brand-new minimal root of SUITE (debootstrap --variant=minbase from this machine's own
# mirror), into which the project is cloned. Only the Release build and its suite run
# there; the sanitizer build is the host's.
#
#   scripts/ci/test-debian.sh trixie      # Debian 13: SDL 2.32
#   scripts/ci/test-debian.sh sid         # unstable: sdl2-compat on SDL3
#
# What is tested is the committed HEAD of this clone (uncommitted changes are not). The
# root is made under ${TMPDIR:-/var/tmp} and deleted afterwards, whatever the outcome; its
# first debootstrap is kept in $KELVARINE_CACHE/roots/, and so are the packages its apt
# downloads (debian_root in scripts/internal/lib.sh), so a second run downloads nothing it has.
# Needs root (sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

if [ $# -ne 1 ]; then
    echo "usage: scripts/ci/test-debian.sh SUITE" >&2
    exit 2
fi
suite=$1

root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-$suite.XXXXXX")
trap 'remove_root "$root"' EXIT
debian_root "$suite" "$root"

git clone -q --no-hardlinks . "$root/root/kelvarine"
# In the root, apt-get's output goes to the clone's build/apt.log as on the host.
echo "=== Debian $suite: $(in_root "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME"')"
in_root "$root" env KELVARINE_PRESETS=release bash -c 'cd /root/kelvarine && bash scripts/test.sh'
