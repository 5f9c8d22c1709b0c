#!/usr/bin/env bash
# The packages are what their source makes: scripts/package.sh builds them twice from this
# clone's committed HEAD, in two fresh clones in two different folders, one after the other
# (so at two different times), the first under umask 022 and the second under umask 077,
# and each package of the second must be the same bytes as the first's. On a difference,
# diffoscope (Debian's diffoscope-minimal, installed then) shows where.
#
#   scripts/ci/test-reproducible.sh [deb] [arm64] [windows] [web]    (default: deb windows web)
#
# Both builds take their times from the commit (SOURCE_DATE_EPOCH as scripts/package.sh
# sets it) and share $KELVARINE_CACHE, so SDL2 for Windows and the web is built once, and
# the same SDL2.dll goes into both Windows zips. The clones are made under
# ${TMPDIR:-/var/tmp} and deleted afterwards.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh
need_packages git

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb windows web)
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
first=$work/first
second=$work/elsewhere/second

# build_in DIR UMASK: the packages, built in a fresh clone at DIR under UMASK.
build_in() {
    local dir=$1 mask=$2 log
    log=$work/$(basename "$1").log
    mkdir -p "$(dirname "$dir")"
    echo "Building ${kinds[*]} in $dir under umask $mask"
    if ! (umask "$mask" && git clone -q --no-hardlinks . "$dir" && cd "$dir" &&
        env -u SOURCE_DATE_EPOCH bash scripts/package.sh "${kinds[@]}") >"$log" 2>&1; then
        tail -n 30 "$log"
        echo "scripts/package.sh ${kinds[*]} failed in $dir" >&2
        return 1
    fi
}

build_in "$first" 022
# A second later at least, whatever the machine's speed.
sleep 1
build_in "$second" 077

failed=0
count=0
for package in "$first"/dist/*.deb "$first"/dist/*.zip; do
    [ -f "$package" ] || continue
    count=$((count + 1))
    name=$(basename "$package")
    if cmp -s "$package" "$second/dist/$name"; then
        echo "ok    $name: the same $(stat -c %s "$package") bytes in both builds"
    else
        failed=1
        echo "FAIL  $name differs between the two builds"
        if [ -f "$second/dist/$name" ]; then
            need_packages diffoscope-minimal
            diffoscope --no-progress --text - "$package" "$second/dist/$name" 2>&1 |
                head -n 200 || true
        else
            echo "      (the second build made no $name)"
        fi
    fi
done
if [ $count = 0 ]; then
    echo "FAIL  the first build made no package"
    failed=1
fi
[ $failed = 0 ] && echo "reproducible: every package is the same bytes" ||
    echo "reproducible: some packages differ"
exit $failed
