#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh deb arm64, each in a Debian 11 root, where
# the hardening is proven from the program and lintian's errors and warnings fail), and the
# previous version's packages from a scratch commit of this clone's HEAD with a lower
# version (build-package-previous/), and tests each package as Debian tests its own, in
# brand-new minimal roots side by side: the amd64 package in Debian 11, 12, 13 and
# unstable, the arm64 package in Debian 11 and 12 for arm64, whose programs run under
# qemu-user. In each:
#   - piuparts installs the package into a copy of the root, purges it, and fails on a
#     file left behind or changed (debsums); then it installs the previous version from
#     an apt repository of it alone, upgrades that to this package, checks again and purges;
#   - autopkgtest runs the package's own tests (packaging/debian/tests/) on the installed
#     package: `kelvarine` from PATH shows the exact board on a virtual display, with the
#     window class of its desktop entry, and a window manager's close request ends it with
#     status 0 and no output; the icons, desktop entry and AppStream metadata are there
#     and pass the suite's desktop-file-validate and appstreamcli validate;
#   - in the amd64 roots of Debian 12, 13 and unstable, their lintian on both packages
#     (Debian 11's ran in the build roots; scripts/internal/package-root.sh).
# Here, Debian's hardening-check reads both programs for what it reads from their bytes:
# position independence, the stack protector, FORTIFY, read-only relocations and immediate
# binding, each "yes" (and on hardened.cpp built without each, "no" for that one alone, as
# the proof of the check). The compiler's options, stack-clash and control-flow protection
# were proven from the program's code where it was built (scripts/internal/check-hardening.sh,
# on the program the package holds), and are not asked of hardening-check: its
# control-flow line reads only a mark that a link option can force.
#
#   scripts/ci/test-package.sh [SUITE|SUITE-arm64 ...]
#   (default: bullseye bookworm trixie sid bullseye-arm64 bookworm-arm64)
#
# Each root is made under ${TMPDIR:-/var/tmp} and deleted afterwards; its tarball
# (mmdebstrap --mode=unshare) and the packages its apt downloads are kept in
# $KELVARINE_CACHE/roots/. Each root's output goes to build-package-tools/root-TARGET.log
# and is shown when all have ended; piuparts' and autopkgtest's whole logs are kept there
# (piuparts-TARGET.log, autopkgtest-TARGET/), and the board's capture as
# kelvarine-TARGET.png. autopkgtest runs as root of a user namespace where this is not
# root; piuparts needs root itself, and is left out, with a sentence, where this is not
# root. To run the arm64 roots' programs, binfmt_misc (mounted here first if it is
# not, and unmounted again) gets qemu-user-static's entry for arm64 for the time of the
# test, unless it has it: that alone needs root (sudo otherwise), and the amd64 roots
# alone (scripts/ci/test-package.sh bullseye bookworm trixie sid) need none.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bullseye bookworm trixie sid bullseye-arm64 bookworm-arm64)
kinds=()
for target in "${targets[@]}"; do
    case $target in
    *-arm64) [[ " ${kinds[*]} " == *" arm64 "* ]] || kinds+=(arm64) ;;
    *-*)
        echo "usage: scripts/ci/test-package.sh [SUITE|SUITE-arm64 ...]" >&2
        exit 2
        ;;
    *) [[ " ${kinds[*]} " == *" deb "* ]] || kinds+=(deb) ;;
    esac
done
need_packages git g++ qemu-user-static devscripts dpkg-dev autopkgtest piuparts debsums
tools=build-package-tools
mkdir -p "$tools"

# binfmt_for_arm64 / binfmt_restore: qemu-user-static's arm64 entry in binfmt_misc, and the
# machine as it was found afterwards.
binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
binfmt=/proc/sys/fs/binfmt_misc
binfmt_for_arm64() {
    if ! mountpoint -q "$binfmt"; then
        as_root mount -t binfmt_misc binfmt_misc "$binfmt"
        binfmt_mounted_here=1
    fi
    if [ ! -e "$binfmt/qemu-aarch64" ]; then
        as_root sh -c "cat /usr/lib/binfmt.d/qemu-aarch64.conf >$binfmt/register"
        binfmt_registered_here=1
    elif ! grep -qx enabled "$binfmt/qemu-aarch64"; then
        as_root sh -c "echo 1 >$binfmt/qemu-aarch64"
        binfmt_enabled_here=1
    fi
    echo "binfmt_misc runs arm64 programs with $(sed -n 's/^interpreter //p' "$binfmt/qemu-aarch64")"
}
# shellcheck disable=SC2317,SC2329 # (the trap runs it)
binfmt_restore() {
    [ "$binfmt_registered_here" = 1 ] && as_root sh -c "echo -1 >$binfmt/qemu-aarch64"
    [ "$binfmt_enabled_here" = 1 ] && as_root sh -c "echo 0 >$binfmt/qemu-aarch64"
    [ "$binfmt_mounted_here" = 1 ] && as_root umount "$binfmt"
    binfmt_mounted_here=0 binfmt_registered_here=0 binfmt_enabled_here=0
}
trap binfmt_restore EXIT
[[ " ${kinds[*]} " != *" arm64 "* ]] || binfmt_for_arm64

# The previous version: a scratch commit on this clone's HEAD whose version is one lower
# (its last nonzero number less one, the numbers after it 99) and whose change log is that
# version's entry alone, committed with fixed names and times so that it is the same
# commit every time and its packages are built once.
previous=build-package-previous
make_previous() {
    local version lower date epoch
    [ -d "$previous/.git" ] || git clone -q --no-hardlinks . "$previous"
    git -C "$previous" fetch -q "$PWD" HEAD
    git -C "$previous" checkout -q -f --detach FETCH_HEAD
    git -C "$previous" clean -q -fdx -e '/build-package*' -e /dist
    version=$(project_version)
    lower=$(awk -F. '{ for (i = NF; i > 0 && $i == 0; i--); if (i == 0) exit 1; $i--;
        for (j = i + 1; j <= NF; j++) $j = 99; out = $1; for (j = 2; j <= NF; j++) out = out "." $j; print out }' <<<"$version") || {
        echo "No version below $version" >&2
        return 1
    }
    date=$(sed -n "s/^## $version (\(.*\))$/\1/p" CHANGELOG.md)
    set_project_version "$previous" "$lower"
    { sed '/^## /,$d' CHANGELOG.md &&
        printf '## %s (%s)\n\n- The release before %s, for the package test'"'"'s upgrade.\n' \
            "$lower" "$date" "$version"; } >"$previous/CHANGELOG.md"
    epoch=$(($(git log -1 --format=%ct) - 86400))
    GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
        git -C "$previous" -c user.name="The package test" -c user.email=test@kelvarine.org \
        commit -q -a -m "The version before $version, for the upgrade test"
    echo "The previous version: $lower, commit $(git -C "$previous" rev-parse --short HEAD) in $previous"
}
make_previous

# Every root's tarball is made while the packages are built.
helpers=()
suite_of() { echo "${1%-arm64}"; }
arch_of() { [[ $1 == *-arm64 ]] && echo arm64 || true; }
for target in "${targets[@]}"; do
    root_tarball "$(suite_of "$target")" "$(arch_of "$target")" >"$tools/tarball-$target.log" 2>&1 &
    helpers+=($!)
done
status=0
KELVARINE_PACKAGE_ALSO=$previous bash scripts/package.sh "${kinds[@]}" || status=$?
for job in "${helpers[@]}"; do
    wait "$job" || status=1
done
if [ $status != 0 ]; then
    cat "$tools"/tarball-*.log
    echo "package: the packages or the roots' tarballs could not be made"
    exit 1
fi

failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}

# package_of DIST ARCH: the package of that architecture in DIST.
package_of() { ls "$1"/kelvarine_*_"$2".deb; }
own=$(dpkg --print-architecture)
current_amd64='' current_arm64=
if [[ " ${kinds[*]} " == *" deb "* ]]; then
    current_amd64=$(package_of dist "$own")
fi
if [[ " ${kinds[*]} " == *" arm64 "* ]]; then
    current_arm64=$(package_of dist arm64)
fi

# elf_hardening PROGRAM: hardening-check on PROGRAM, each of the properties above "yes"
# (its status, which its other lines decide too, is not asked): prints their lines, or
# "not yes: " and those that are not, then its report, and fails.
properties=('Position Independent Executable' 'Stack protected' 'Fortify Source functions'
    'Read-only relocations' 'Immediate binding')
elf_hardening() {
    local report property line passed=() missing=()
    report=$(LC_ALL=C hardening-check --nocfprotection "$1" 2>&1 || true)
    for property in "${properties[@]}"; do
        line=$(sed -n "s/^ $property: //p" <<<"$report")
        if [[ $line == yes* ]]; then passed+=("$property: $line"); else missing+=("$property"); fi
    done
    if [ ${#missing[@]} = 0 ]; then
        printf '%s; ' "${passed[@]}" | sed 's/; $//'
    else
        printf 'not yes: %s\n%s\n' "$(printf '%s, ' "${missing[@]}" | sed 's/, $//')" "$report"
        return 1
    fi
}

# The check on tests/hardening/hardened.cpp built with every property and without each:
# the right build must pass, and each wrong one fail, naming its property alone. With this
# machine's g++ (amd64 or its own), and aarch64-linux-gnu-g++ where there is one.
hardening_cases=("|" "-fno-pie -no-pie|Position Independent Executable"
    "-fno-stack-protector|Stack protected" "-U_FORTIFY_SOURCE|Fortify Source functions"
    "-Wl,-z,norelro|Read-only relocations" "-Wl,-z,lazy|Immediate binding")
right=(-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fPIE -pie '-Wl,-z,relro' '-Wl,-z,now')
mkdir -p "$tools/hardening"
for compiler in g++ aarch64-linux-gnu-g++; do
    command -v "$compiler" >/dev/null || continue
    for case in "${hardening_cases[@]}"; do
        wrong=${case%%|*} expected=${case#*|}
        read -ra flags <<<"$wrong"
        program=$tools/hardening/$compiler-${wrong//[^A-Za-z0-9-]/_}
        if ! "$compiler" "${right[@]}" "${flags[@]}" -o "$program" tests/hardening/hardened.cpp >"$program.log" 2>&1; then
            fail "$compiler ${right[*]} ${wrong}: $(cat "$program.log")"
            continue
        fi
        status=0
        report=$(elf_hardening "$program") || status=$?
        if [ -z "$expected" ] && [ $status = 0 ]; then
            ok "the hardening check passes hardened.cpp built by $compiler with every property"
        elif [ -n "$expected" ] && [ $status = 1 ] && [ "$(head -n 1 <<<"$report")" = "not yes: $expected" ]; then
            ok "the hardening check refuses hardened.cpp built by $compiler with $wrong: not yes: $expected"
        else
            fail "the hardening check on hardened.cpp built by $compiler${wrong:+ with $wrong} (status $status), not ${expected:-a pass}: $report"
        fi
    done
done

# hardening DEB: the check on the package's program.
hardening() {
    local unpacked report status=0
    unpacked=$(mktemp -d)
    dpkg-deb -x "$1" "$unpacked"
    report=$(elf_hardening "$unpacked/usr/bin/kelvarine") || status=$?
    rm -rf "$unpacked"
    if [ $status = 0 ]; then
        ok "hardening-check /usr/bin/kelvarine of $(basename "$1"): $report"
    else
        fail "hardening-check /usr/bin/kelvarine of $(basename "$1"): $report"
    fi
}
[ -z "$current_amd64" ] || hardening "$current_amd64"
[ -z "$current_arm64" ] || hardening "$current_arm64"

# The package's own tests (packaging/debian/tests/), in a source tree of this tree's
# files with them as its debian/tests/, for autopkgtest.
tests_tree=$tools/tests-tree
rm -rf "$tests_tree"
copy_tree "$tests_tree"
mkdir -p "$tests_tree/debian"
cp -r packaging/debian/tests "$tests_tree/debian/"

# previous_repo ARCH: the apt repository of the previous version's ARCH package alone, the
# "archive" that piuparts' upgrade test installs from (made below).
previous_repo() { echo "$PWD/$tools/previous-$1"; }
for arch in ${current_amd64:+"$own"} ${current_arm64:+arm64}; do
    repo=$(previous_repo "$arch")
    rm -rf "$repo" && mkdir -p "$repo"
    cp "$(package_of "$previous/dist" "$arch")" "$repo/"
    (cd "$repo" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
done

# test_root TARGET: TARGET's package tested in brand-new roots of its suite: by piuparts
# (installed, purged, nothing left behind, no file changed; then the previous version
# installed from its repository, upgraded to this one, checked and purged again), by its
# own autopkgtest tests, and in the amd64 roots but Debian 11's by the suite's lintian.
# Its status is 0 when every one passed.
test_root() {
    local target=$1 suite arch deb repo name failed=0 wait=60
    suite=$(suite_of "$target") arch=$(arch_of "$target")
    if [ "$arch" = arm64 ]; then
        deb=$current_arm64
        # Under qemu-user every start takes longer.
        wait=240
    else
        deb=$current_amd64
    fi
    repo=$(previous_repo "${arch:-$own}")
    name=$(basename "$deb")
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-package.XXXXXX")
    trap 'remove_root "$root" || true' EXIT
    debian_root "$suite" "$root" "$arch"
    echo "=== $name in new Debian $suite roots${arch:+ for $arch}:" \
        "$(in_root "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME, $(dpkg --print-architecture)"')"
    # piuparts works on a copy of the root, which stays brand-new for autopkgtest. The
    # debconf of Debian 13 and later leaves its folder tmp.ci behind, which is none of
    # the package's doing. (ns_run: a /proc of its own, in which piuparts finds none of
    # the other roots' processes.)
    local log=$tools/piuparts-$target.log
    if [ "$(id -u)" -ne 0 ]; then
        echo "skip  piuparts needs root (it makes /dev/ptmx and /dev/null in its root with mknod, which a user namespace may not do): run this as root for it"
    elif ns_run piuparts --existing-chroot="$root" --mirror="$(debian_mirror)" -d "$suite" \
        --tmpdir="${TMPDIR:-/var/tmp}" --bindmount="$repo" \
        --extra-repo="deb [trusted=yes] file://$repo ./" \
        --ignore=/var/cache/debconf/tmp.ci/ "$deb" >"$log" 2>&1; then
        ok "piuparts: $(grep -o 'PASS: .*' "$log" | paste -sd ' ')"
    else
        fail "piuparts on $name; the end of its log ($log):"
        grep -E 'FAIL|ERROR' "$log" | head -n 40
        tail -n 20 "$log"
    fi
    local out=$tools/autopkgtest-$target
    rm -rf "$out"
    if with_root_mounts "$root" autopkgtest -U -q -o "$out" --env=KELVARINE_TEST_WAIT=$wait \
        "$deb" "$tests_tree/" -- chroot "$root" >"$out.log" 2>&1; then
        ok "autopkgtest: $(paste -sd ' ' "$out/summary" | tr -s ' ')"
    else
        # What each failed test said before its verdict, without apt's lines.
        fail "autopkgtest on $name: each failed test's last lines (its whole log: $out/log):"
        grep -E -B 15 '^[a-z][a-z-]* +FAIL' "$out/log" 2>/dev/null |
            grep -vE '^(Setting up|Processing|Preparing|Unpacking|Selecting|\(Reading|Get:|Ign:|Removing autopkgtest)' ||
            tail -n 40 "$out.log"
    fi
    cp "$out/artifacts/kelvarine.png" "$tools/kelvarine-$target.png" 2>/dev/null || true
    # Debian 11's lintian ran where the packages were built; an arm64 package is linted in
    # the amd64 root of its suite.
    if [ -z "$arch" ] && [ "$suite" != bullseye ]; then
        local work=$root/root/kelvarine-lint inside=/root/kelvarine-lint debs=()
        mkdir -p "$work"
        cp "$deb" scripts/internal/package-root.sh packaging/debian/tests/appstream-remarks "$work/"
        debs+=("$inside/$name")
        [ -z "$current_arm64" ] || {
            cp "$current_arm64" "$work/"
            debs+=("$inside/$(basename "$current_arm64")")
        }
        in_root "$root" bash "$inside/package-root.sh" lint "${debs[@]}" || failed=1
    fi
    return $failed
}

# Every root at once, each into its log.
jobs=()
for target in "${targets[@]}"; do
    (test_root "$target") >"$tools/root-$target.log" 2>&1 &
    jobs+=($!)
done
failed_roots=()
for i in "${!targets[@]}"; do
    wait "${jobs[$i]}" || failed_roots+=("${targets[$i]}")
done
for target in "${targets[@]}"; do
    cat "$tools/root-$target.log"
done
[ ${#failed_roots[@]} -eq 0 ] || {
    echo "FAIL  the roots of ${failed_roots[*]} (logs: $tools/root-TARGET.log)"
    failed=1
}

[ $failed = 0 ] && echo "package: every check passed" || echo "package: some checks failed"
exit $failed
