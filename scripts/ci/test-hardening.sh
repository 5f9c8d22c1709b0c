#!/usr/bin/env bash
# The hardening check's own test: tests/hardening/hardened.cpp, a small program with each
# kind of function that the check tells apart, built with the right flags and with wrong
# ones, each build fed to scripts/internal/check-hardening.sh. The right build must pass,
# and it must hold a local clone without a landing pad that GCC made (Scaled.constprop).
# Each wrong build must fail with status 1 and exactly its own lines: every line it
# expects, and no FAIL line that it does not.
#
#   scripts/ci/test-hardening.sh WORK
#
# builds in WORK. amd64's cases run on an x86-64 machine with g++, arm64's where an
# aarch64 g++ is found (the machine's own, or aarch64-linux-gnu-g++). With neither it
# exits with status 77, which CTest takes as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
fixture=$root/tests/hardening
check=$root/scripts/internal/check-hardening.sh
export LC_ALL=C

# The right flags: these, and then each architecture's own.
right=(-g -O2)
# The cases of each architecture: "NAME|COMPILE FLAGS|LINK FLAGS|EXPECTED", where COMPILE
# FLAGS replace the architecture's own right flags, or follow them where they begin with +,
# and EXPECTED is "pass", or the FAIL lines (extended regular expressions, ;-separated) of a
# build that must fail. In a line, %F stands for the fixture's file name.
amd64_right='-fstack-clash-protection -fcf-protection'
amd64_cases=(
    "right|||pass"
    "-O3 beside -O2|+ -O3||%F was compiled at -O2 -O3, not -O2 alone"
    "-O3 before -O2|+ -O3 -O2||%F was compiled at -O2 -O3, not -O2 alone"
    "no stack-clash protection|-fcf-protection -fno-stack-clash-protection||%F was compiled without -fstack-clash-protection \(last given: -fno-stack-clash-protection\)"
    "stack-clash protection not given|-fcf-protection||%F was compiled without -fstack-clash-protection \(last given: none\)"
    "-fcf-protection=none|-fstack-clash-protection -fcf-protection=none||%F was compiled without -fcf-protection \(last given: -fcf-protection=none\);begins with '[^']*', not endbr64 \(a global function\);begins with '[^']*', not endbr64 \(its address is taken\)"
    "-fcf-protection=branch after it|+ -fcf-protection=branch||%F was compiled without -fcf-protection \(last given: -fcf-protection=branch\)"
    "functions without their pads|+ -DUNPADDED||^Apply\(.*\) begins with '[^']*', not endbr64 \(a global function\);^Twice\(int\) begins with '[^']*', not endbr64 \(its address is taken\);^Thrice\(int\) begins with '[^']*', not endbr64 \(its address is taken\)"
    "not position-independent|+ -fno-pie|-no-pie|\[clone \.constprop\.[0-9]+\] begins with '[^']*', not endbr64 \(in a program that is not position-independent\)"
    "IBT and SHSTK forced|+|-Wl,-z,ibt,-z,shstk|^it is marked IBT, which its start file [^ ]*/Scrt1\.o is not: a link option forced the mark;^it is marked SHSTK, which its start file [^ ]*/Scrt1\.o is not: a link option forced the mark;^it is marked (IBT|SHSTK), which its start file [^ ]*/crt[in]\.o is not"
)
arm64_right='-fstack-clash-protection -mbranch-protection=standard'
arm64_cases=(
    "right|||pass"
    "-O3 beside -O2|+ -O3||%F was compiled at -O2 -O3, not -O2 alone"
    "no stack-clash protection|-mbranch-protection=standard -fno-stack-clash-protection||%F was compiled without -fstack-clash-protection \(last given: -fno-stack-clash-protection\)"
    "-mbranch-protection=none|-fstack-clash-protection -mbranch-protection=none||%F was compiled without -mbranch-protection=standard \(last given: -mbranch-protection=none\);begins with '[^']*', not bti c or paciasp \(a global function\);begins with '[^']*', not bti c or paciasp \(its address is taken\)"
    "-mbranch-protection=pac-ret after it|+ -mbranch-protection=pac-ret||%F was compiled without -mbranch-protection=standard \(last given: -mbranch-protection=pac-ret\);begins with '[^']*', not bti c or paciasp \(a global function\);begins with '[^']*', not bti c or paciasp \(its address is taken\)"
    "functions without their pads|+ -DUNPADDED||^Apply\(.*\) begins with '[^']*', not bti c or paciasp \(a global function\);^Twice\(int\) begins with '[^']*', not bti c or paciasp \(its address is taken\);^Thrice\(int\) begins with '[^']*', not bti c or paciasp \(its address is taken\)"
    "BTI forced|+|-Wl,-z,force-bti|^it is marked BTI, which its start file [^ ]*/Scrt1\.o is not: a link option forced the mark;^it is marked BTI, which its start file [^ ]*/crt[in]\.o is not"
)

failed=0 ran=0
ok() { echo "ok    $*"; }
bad() {
    echo "FAIL  $*"
    failed=1
}

# run_cases ARCH PREFIX OWN CASE...: ARCH's cases, built with PREFIXg++, whose own right
# flags are OWN.
run_cases() {
    local arch=$1 prefix=$2 compiler=${2}g++ own case name given link_given expected
    local flags link program output status lines line pattern patterns matched clone
    read -ra own <<<"$3"
    shift 3
    for case in "$@"; do
        IFS='|' read -r name given link_given expected <<<"$case"
        case $given in
        '') flags=("${right[@]}" "${own[@]}") ;;
        +*) read -ra flags <<<"${given#+}" && flags=("${right[@]}" "${own[@]}" "${flags[@]}") ;;
        *) read -ra flags <<<"$given" && flags=("${right[@]}" "${flags[@]}") ;;
        esac
        read -ra link <<<"$link_given"
        program=$work/$arch-${name//[^A-Za-z0-9=-]/_}
        # Built in the fixture's folder, so that the program names its source as the check
        # looks for it (one of the tree's files, relative to where it runs).
        if ! (cd "$fixture" && "$compiler" "${flags[@]}" "${link[@]}" -o "$program" hardened.cpp) \
            >"$program.log" 2>&1; then
            bad "$arch, $name: $compiler ${flags[*]} ${link[*]} failed:"$'\n'"$(cat "$program.log")"
            continue
        fi
        status=0
        output=$(cd "$fixture" && bash "$check" "$program" "$arch" "$prefix" 2>&1) || status=$?
        lines=$(sed -n "s|^FAIL  $program: ||p" <<<"$output")
        if [ "$expected" = pass ]; then
            # The clone is there, is local, and begins without a pad: the case tests it.
            clone=$("${prefix}readelf" -sW "$program" | awk '$4 == "FUNC" && $5 == "LOCAL" && $8 ~ /\.constprop\./ { print $2 }')
            if [ -z "$clone" ]; then
                bad "$arch, $name: $compiler made no local .constprop clone of Scaled, which the case is to hold"
            elif "${prefix}objdump" -d --no-show-raw-insn --start-address=0x"$clone" --stop-address=$((0x$clone + 4)) "$program" |
                grep -qE $'^ *[0-9a-f]+:\t(endbr64|bti|paciasp)'; then
                bad "$arch, $name: the clone of Scaled at 0x$clone begins with a landing pad, so the case does not test the check's rule"
            fi
            if [ $status = 0 ] && [ -z "$lines" ] && grep -qE "only ever called directly, which need none: [1-9]" <<<"$output"; then
                ok "$arch, $name: $(tail -n 1 <<<"$output")"
            else
                bad "$arch, $name: status $status, not 0 with a local clone let off:"$'\n'"$output"
            fi
            continue
        fi
        expected=${expected//%F/hardened\.cpp}
        matched=1
        IFS=';' read -ra patterns <<<"$expected"
        for pattern in "${patterns[@]}"; do
            grep -qE "$pattern" <<<"$lines" || {
                matched=0
                echo "      missing: $pattern"
            }
        done
        while IFS= read -r line; do
            [ -n "$line" ] || continue
            for pattern in "${patterns[@]}"; do
                grep -qE "$pattern" <<<"$line" && continue 2
            done
            matched=0
            echo "      not its own: $line"
        done <<<"$lines"
        if [ $status = 1 ] && [ $matched = 1 ]; then
            ok "$arch, $name: status 1 and its $(grep -c . <<<"$lines") lines, the first: $(head -n 1 <<<"$lines" | cut -c1-120)"
        else
            bad "$arch, $name: status $status, not 1 with exactly its lines:"$'\n'"$output"
        fi
    done
    ran=1
}

if [ "$(uname -m)" = x86_64 ] && command -v g++ >/dev/null && [[ $(g++ -dumpmachine) == x86_64-* ]]; then
    run_cases amd64 '' "$amd64_right" "${amd64_cases[@]}"
else
    echo "amd64: left out, not an x86-64 machine with g++"
fi
if [ "$(uname -m)" = aarch64 ] && command -v g++ >/dev/null; then
    run_cases arm64 '' "$arm64_right" "${arm64_cases[@]}"
elif command -v aarch64-linux-gnu-g++ >/dev/null; then
    run_cases arm64 aarch64-linux-gnu- "$arm64_right" "${arm64_cases[@]}"
else
    echo "arm64: left out, no aarch64 g++ (aarch64-linux-gnu-g++ or the machine's own)"
fi
if [ $ran = 0 ]; then
    echo "skipped: no compiler for the hardening check's architectures"
    exit 77
fi
exit $failed
