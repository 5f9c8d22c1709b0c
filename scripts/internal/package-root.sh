#!/usr/bin/env bash
# The parts of scripts/ci/test-package.sh that run inside a brand-new Debian root, as root,
# each a step of its own (the program itself runs between them, started by the test):
#   package-root.sh install /path/to/kelvarine_….deb
#       apt-get install of the package alone, as a user installs it (with what it
#       recommends), and checks of what it installed; the installed files are listed in
#       files.txt beside this script, for the purge.
#   package-root.sh purge-and-validate /path/to/kelvarine_….deb
#       apt-get purge, which must leave none of those files; then the suite's own
#       desktop-file-validate and appstreamcli validate on the package's files.
# Each check prints one line; the step ends with status 0 only when every check passed.
set -euo pipefail
step=$1
deb=$2
here=$(dirname "$0")
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=600 -q -y)
log=$here/apt.log
failed=0
ok() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failed=1
}
finish() {
    exit $failed
}

if [ "$step" = install ]; then
    "${apt[@]}" update >"$log" 2>&1 || {
        tail -n 20 "$log"
        exit 1
    }
    # As a user installs it: with its dependencies and the packages it recommends, and
    # nothing else.
    if "${apt[@]}" install "$deb" >>"$log" 2>&1; then
        ok "apt-get install ./$(basename "$deb")"
    else
        tail -n 20 "$log"
        echo "FAIL  apt-get install ./$(basename "$deb")"
        exit 1
    fi
    recommends=$(dpkg-query -W -f='${Recommends}' kelvarine)
    for package in ${recommends//,/ }; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' &&
            ok "$package, which it recommends, came with it" || fail "$package is not installed"
    done
    # The installed files, for the checks and for the purge.
    dpkg-query -L kelvarine | while read -r path; do
        [ -d "$path" ] || echo "$path"
    done >"$here/files.txt"
    echo "      the package installed $(wc -l <"$here/files.txt") files"
    program=$(command -v kelvarine || true)
    [ "$program" = /usr/bin/kelvarine ] && ok "kelvarine on PATH is /usr/bin/kelvarine" ||
        fail "kelvarine on PATH: '${program}'"
    for size in 16x16 32x32 48x48 128x128 256x256 512x512 scalable; do
        ls /usr/share/icons/hicolor/$size/apps/kelvarine.* >/dev/null 2>&1 ||
            fail "no $size icon in hicolor"
    done
    desktop=/usr/share/applications/kelvarine.desktop
    grep -qx 'Icon=kelvarine' "$desktop" && grep -qx 'StartupWMClass=kelvarine' "$desktop" ||
        fail "$desktop does not name the icon and window class kelvarine"
    finish
fi

[ "$step" = purge-and-validate ] || {
    echo "usage: package-root.sh install|purge-and-validate DEB" >&2
    exit 2
}

# A purge takes every file of the package away, and its own folders.
mapfile -t files <"$here/files.txt"
if "${apt[@]}" purge kelvarine >>"$log" 2>&1; then
    left=()
    for path in "${files[@]}" /usr/share/doc/kelvarine; do
        [ -e "$path" ] && left+=("$path")
    done
    [ ${#left[@]} -eq 0 ] && ok "apt-get purge kelvarine left none of its ${#files[@]} files" ||
        fail "left after the purge: ${left[*]}"
else
    tail -n 20 "$log"
    fail "apt-get purge kelvarine"
fi

# The validators of this suite, on the package's own files (unpacked, not installed).
"${apt[@]}" install --no-install-recommends desktop-file-utils appstream >>"$log" 2>&1 || {
    tail -n 20 "$log"
    exit 1
}
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
desktop=$unpacked/usr/share/applications/kelvarine.desktop
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    ok "desktop-file-validate kelvarine.desktop"
else
    fail "desktop-file-validate kelvarine.desktop: $out"
fi
metainfo=$(ls "$unpacked"/usr/share/metainfo/*.metainfo.xml)
version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
# Every remark of the validator fails the check but two: the homepage, which the project
# does not have yet (AppStream 1.0 warns of it), and, before AppStream 1.0 (Debian 12's
# 0.16), the <developer> element that 1.0 asks for in place of <developer_name>, which 0.16
# does not know and notes as unknown.
status=0
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || status=$?
remarks=$(grep -E '^[EWIP]: ' <<<"$out" || true)
unexpected=$(grep -vE '^W: [^ ]+ url-homepage-missing$' <<<"$remarks" || true)
if [[ $version == 0.* ]]; then
    unexpected=$(grep -vE '^I: [^ ]+ unknown-tag developer$' <<<"$unexpected" || true)
fi
unexpected=$(sed '/^$/d' <<<"$unexpected")
# 0 is a clean pass and 3 one with warnings only; anything else is the validator failing.
if { [ $status = 0 ] || [ $status = 3 ]; } && [ -z "$unexpected" ]; then
    ok "appstreamcli $version validate: ${remarks:-no remarks}" | tr '\n' ' '
    echo
else
    fail "appstreamcli $version validate (status $status): $out"
fi
finish
