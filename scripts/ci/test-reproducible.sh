#!/usr/bin/env bash
# The packages are what their source makes, wherever and by whomever it is built:
# scripts/package.sh builds them twice, side by side, and each package of the second build
# must be the same bytes as the first's. The builds differ in all that a machine or a user
# may: the first is this clone's own, with its build folders and $KELVARINE_CACHE as they
# are (so that what is built already and up to date is not built again), under umask 022,
# LC_ALL=C.UTF-8 and TZ=America/St_Johns; the second is a fresh clone of HEAD with this
# tree's changes, in another folder, under umask 077, a French locale (fr_FR.UTF-8, made
# here with localedef) and TZ=Asia/Kathmandu, with a new cache of its own, where SDL2's
# source is fetched and SDL2 for Windows and the web built again. The two caches share
# only the Debian roots' tarballs and downloads, Debian's own packages. The two Windows
# builds must also have found the same DLLs to put beside the program. On a difference,
# diffoscope (Debian's diffoscope-minimal, installed then) shows where.
#
#   scripts/ci/test-reproducible.sh [deb] [arm64] [windows] [web]    (default: all four)
#
# The second clone and its cache are made under ${TMPDIR:-/var/tmp} and deleted afterwards;
# each build's output is kept there meanwhile and shown when it fails. Needs root (sudo
# otherwise), as the Debian packages' roots do.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh
need_packages git locales

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb arm64 windows web)
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
second=$work/elsewhere/kelvarine
cache=$work/cache
mkdir -p "$KELVARINE_CACHE/roots" "$cache" "$work/locale"
ln -s "$KELVARINE_CACHE/roots" "$cache/roots"
localedef -i fr_FR -f UTF-8 "$work/locale/fr_FR.UTF-8" 2>/dev/null ||
    [ -d "$work/locale/fr_FR.UTF-8" ]

# The second tree: HEAD, with this tree's changed and new files over it and its deleted
# ones gone.
umask_was=$(umask)
umask 077
git clone -q --no-hardlinks . "$second"
copy_tree "$second"
git ls-files -z --deleted | (cd "$second" && xargs -0 -r rm -f --)
umask "$umask_was"

echo "Building ${kinds[*]} here and in $second, side by side"
(umask 022 && env -u SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=America/St_Johns \
    bash scripts/package.sh "${kinds[@]}") >"$work/first.log" 2>&1 &
jobs_=($!)
(umask 077 && cd "$second" && env -u SOURCE_DATE_EPOCH KELVARINE_CACHE="$cache" \
    LOCPATH="$work/locale" LC_ALL=fr_FR.UTF-8 LANGUAGE=fr TZ=Asia/Kathmandu \
    bash scripts/package.sh "${kinds[@]}") >"$work/second.log" 2>&1 &
jobs_+=($!)
failed=0
for i in 0 1; do
    build=$([ $i = 0 ] && echo first || echo second)
    if ! wait "${jobs_[$i]}"; then
        tail -n 40 "$work/$build.log"
        echo "FAIL  scripts/package.sh ${kinds[*]} failed in the $build build (its output above)"
        failed=1
    fi
done
[ $failed = 0 ] || exit 1

count=0
for package in "$second"/dist/*.deb "$second"/dist/*.zip; do
    [ -f "$package" ] || continue
    count=$((count + 1))
    name=$(basename "$package")
    if cmp -s "$package" "dist/$name"; then
        echo "ok    $name: the same $(stat -c %s "$package") bytes in both builds"
    else
        failed=1
        echo "FAIL  $name differs between the two builds"
        if [ -f "dist/$name" ]; then
            need_packages diffoscope-minimal
            diffoscope --no-progress --text - "dist/$name" "$package" 2>&1 | head -n 200 || true
        else
            echo "      (the first build made no $name)"
        fi
    fi
done
if [ $count = 0 ]; then
    echo "FAIL  the second build made no package"
    failed=1
fi
if [[ " ${kinds[*]} " == *" windows "* ]]; then
    # What scripts/build-windows.sh found beside the program and in Windows itself.
    found() { sed -n 's/^Built .*kelvarine\.exe; \(beside it: .*\)$/\1/p; s/^\(Imported from Windows itself: .*\)$/\1/p' "$1"; }
    if [ "$(found "$work/first.log")" = "$(found "$work/second.log")" ] &&
        grep -q 'Imported from Windows itself: .' "$work/first.log"; then
        echo "ok    the Windows builds found the same DLLs: $(found "$work/first.log" | paste -sd ';')"
    else
        echo "FAIL  the Windows builds found different DLLs:"
        echo "      here: $(found "$work/first.log" | paste -sd ';')"
        echo "      in the second: $(found "$work/second.log" | paste -sd ';')"
        failed=1
    fi
fi
[ $failed = 0 ] && echo "reproducible: every package is the same bytes" ||
    echo "reproducible: some packages differ"
exit $failed
