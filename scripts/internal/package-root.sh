#!/usr/bin/env bash
# The lintian step of scripts/ci/test-package.sh, run inside a brand-new Debian root, as
# its root, with appstream-remarks from packaging/debian/tests/ beside this script:
#   package-root.sh lint DEB...
# the suite's lintian on each package, as the user nobody: no error, no warning. lintian of
# AppStream 1.0 and later reports appstream-metadata-validation-failed when appstreamcli
# validate-tree has any remark, the missing homepage among them: that one warning passes
# when the validator, run as lintian runs it, has no remark but the expected ones
# (appstream-remarks). Each package prints one line; the step ends with status 0 only when
# every one passed.
set -euo pipefail
export LC_ALL=C
if [ "${1:-}" != lint ] || [ $# -lt 2 ]; then
    echo "usage: package-root.sh lint DEB..." >&2
    exit 2
fi
shift
here=$(dirname "$0")
export DEBIAN_FRONTEND=noninteractive
log=$here/apt.log
failed=0
apt-get -o DPkg::Lock::Timeout=600 -q -y update >>"$log" 2>&1 &&
    apt-get -o DPkg::Lock::Timeout=600 -q -y install --no-install-recommends lintian appstream \
        >>"$log" 2>&1 || {
    tail -n 20 "$log"
    echo "FAIL  apt-get install lintian appstream"
    exit 1
}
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
        echo "ok    lintian $lintian on $name: no errors, no warnings"
        continue
    fi
    unpacked=$(mktemp -d)
    dpkg-deb -x "$deb" "$unpacked"
    tree_status=0
    tree_out=$(appstreamcli validate-tree --no-net "$unpacked" 2>&1) || tree_status=$?
    if [ "$report" = "$allowed" ] &&
        remarks=$(bash "$here/appstream-remarks" "$tree_status" <<<"$tree_out"); then
        echo "ok    lintian $lintian on $name: no errors; one warning, appstream-metadata-validation-failed, for the missing homepage alone: $(sed '$d' <<<"$remarks" | paste -sd ' ')"
    else
        echo "FAIL  lintian $lintian on $name (status $status): $report"
        failed=1
    fi
done
exit $failed
