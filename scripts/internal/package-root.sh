#!/usr/bin/env bash
# The parts of scripts/ci/test-package.sh that run inside a brand-new Debian root, as root,
# each a step of its own (the program itself runs between them, started by the test):
#   package-root.sh install DEB
#       apt-get install of the package alone, as a user installs it (with what it
#       recommends), and checks of what it installed; the installed files are listed in
#       files.txt beside this script, for the purge.
#   package-root.sh purge-and-validate DEB
#       apt-get purge, which must leave none of those files; then the suite's own
#       desktop-file-validate and appstreamcli validate on the package's files.
#   package-root.sh upgrade PREVIOUS DEB
#       the previous version's package installed, then DEB over it with apt-get: dpkg
#       --verify must find every file as DEB has it; then a purge that leaves nothing.
#   package-root.sh lint DEB...
#       the suite's lintian on each package, as the user nobody: no error, no warning.
# Each check prints one line; the step ends with status 0 only when every check passed.
set -euo pipefail
export LC_ALL=C
step=$1
shift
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
# apt_or_stop ARG...: apt-get ARG..., its output in the log; on failure, the end of the
# log, and the step ends.
apt_or_stop() {
    "${apt[@]}" "$@" >>"$log" 2>&1 || {
        tail -n 20 "$log"
        echo "FAIL  apt-get $*"
        exit 1
    }
}
# purged [WHEN]: the package is gone, with every file it installed (files.txt) and its own
# folders.
purged() {
    local files left=() path
    mapfile -t files <"$here/files.txt"
    if "${apt[@]}" purge kelvarine >>"$log" 2>&1; then
        for path in "${files[@]}" /usr/share/doc/kelvarine; do
            [ -e "$path" ] && left+=("$path")
        done
        [ ${#left[@]} -eq 0 ] && ok "apt-get purge kelvarine${1:+ $1} left none of its ${#files[@]} files" ||
            fail "left after the purge${1:+ $1}: ${left[*]}"
    else
        tail -n 20 "$log"
        fail "apt-get purge kelvarine${1:+ $1}"
    fi
}

# remarks_of OUTPUT: the remarks in appstreamcli's OUTPUT, one a line ("W: id:line: tag";
# validate-tree indents them under each file's name).
remarks_of() { sed -n 's/^ *\([EWIP]: \)/\1/p' <<<"$1"; }

# appstream_unexpected STATUS OUTPUT: the remarks in appstreamcli validate's OUTPUT that
# fail the check, which is all of them but two: the homepage, which the project does not
# have yet (AppStream 1.0 warns of it), and, before AppStream 1.0 (Debian 11's 0.14, 12's
# 0.16), the <developer> element that 1.0 asks for in place of <developer_name>, which
# they do not know and note as unknown. Fails when there are any, or when STATUS is neither
# 0 (a clean pass) nor 3 (warnings only).
appstream_unexpected() {
    local status=$1 remarks unexpected
    remarks=$(remarks_of "$2")
    unexpected=$(grep -vE '^W: [^ ]+ url-homepage-missing$' <<<"$remarks" || true)
    if [[ $(appstreamcli --version) == *"version: 0."* ]]; then
        unexpected=$(grep -vE '^I: [^ ]+ unknown-tag developer$' <<<"$unexpected" || true)
    fi
    unexpected=$(sed '/^$/d' <<<"$unexpected")
    echo "$unexpected"
    { [ "$status" = 0 ] || [ "$status" = 3 ]; } && [ -z "$unexpected" ]
}

case $step in
install)
    deb=$1
    apt_or_stop update
    # As a user installs it: with its dependencies and the packages it recommends, and
    # nothing else.
    apt_or_stop install "$deb"
    ok "apt-get install ./$(basename "$deb")"
    recommends=$(dpkg-query -W -f='${Recommends}' kelvarine)
    for package in ${recommends//,/ }; do
        if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            ok "$package, which it recommends, came with it"
        elif [ -z "$(apt-cache show "$package" 2>/dev/null)" ]; then
            ok "$package, which it recommends, is not in this suite, and apt went on without it"
        else
            fail "$package is not installed"
        fi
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
    ;;
purge-and-validate)
    deb=$1
    purged
    # The validators of this suite, on the package's own files (unpacked, not installed).
    apt_or_stop install --no-install-recommends desktop-file-utils appstream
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
    status=0
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || status=$?
    if unexpected=$(appstream_unexpected "$status" "$out"); then
        remarks=$(remarks_of "$out")
        ok "appstreamcli $version validate: ${remarks:-no remarks}" | tr '\n' ' '
        echo
    else
        fail "appstreamcli $version validate (status $status): $out"
    fi
    finish
    ;;
upgrade)
    previous=$1 deb=$2
    apt_or_stop install "$previous"
    was=$(dpkg-query -W -f='${Version}' kelvarine)
    apt_or_stop install "$deb"
    now=$(dpkg-query -W -f='${Version}' kelvarine)
    wanted=$(dpkg-deb -f "$deb" Version)
    [ "$now" = "$wanted" ] && ok "apt-get install ./$(basename "$deb") over $was made it $now" ||
        fail "after the upgrade from $was the version is $now, not $wanted"
    status=0
    out=$(dpkg --verify kelvarine 2>&1) || status=$?
    [ $status = 0 ] && [ -z "$out" ] && ok "dpkg --verify kelvarine after the upgrade: every file as the package has it" ||
        fail "dpkg --verify kelvarine after the upgrade (status $status): $out"
    dpkg-query -L kelvarine | while read -r path; do
        [ -d "$path" ] || echo "$path"
    done >"$here/files.txt"
    purged "after the upgrade"
    finish
    ;;
lint)
    # lintian of AppStream 1.0 and later reports appstream-metadata-validation-failed
    # when appstreamcli validate-tree has any remark, the missing homepage among them: that
    # one warning passes when the validator, run as lintian runs it, has no other remark.
    apt_or_stop install --no-install-recommends lintian appstream
    copy=$(mktemp -d)
    cp "$@" "$copy/"
    chmod -R a+rX "$copy"
    lintian=$(lintian --version | sed 's/^Lintian v//')
    allowed='W: kelvarine: appstream-metadata-validation-failed Problems reported by "appstreamcli validate-tree".'
    for deb in "$@"; do
        name=$(basename "$deb")
        status=0
        report=$(cd "$copy" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env HOME="$copy" lintian --fail-on error,warning "$copy/$name" 2>&1) || status=$?
        if [ $status = 0 ]; then
            ok "lintian $lintian on $name: no errors, no warnings"
            continue
        fi
        unpacked=$(mktemp -d)
        dpkg-deb -x "$deb" "$unpacked"
        tree_status=0
        tree_out=$(appstreamcli validate-tree --no-net "$unpacked" 2>&1) || tree_status=$?
        if [ "$report" = "$allowed" ] && appstream_unexpected "$tree_status" "$tree_out" >/dev/null; then
            ok "lintian $lintian on $name: no errors; one warning, appstream-metadata-validation-failed, for the missing homepage alone: $(remarks_of "$tree_out" | paste -sd ' ')"
        else
            fail "lintian $lintian on $name (status $status): $report"
        fi
    done
    finish
    ;;
*)
    echo "usage: package-root.sh install|purge-and-validate|upgrade|lint DEB..." >&2
    exit 2
    ;;
esac
