#!/usr/bin/env bash
# Proves from the unstripped program that the Debian package's hardening flags took, in the
# tree it was built from (scripts/internal/build-deb.sh runs it there, in the package's
# Debian root):
#   check-hardening.sh PROGRAM ARCH [TOOL-PREFIX]
# where ARCH is amd64 or arm64 and TOOL-PREFIX the binutils' and compiler's prefix of a
# cross build (aarch64-linux-gnu-). It checks that
#   - the compiler's recorded options (DW_AT_producer) of every compile unit from the tree's
#     sources name -O2 and no other level, -fstack-clash-protection and the control-flow
#     protection: -fcf-protection (full) on amd64, -mbranch-protection=standard on arm64;
#   - every function compiled from the tree's sources (the symbols in those units' address
#     ranges, .debug_aranges, but for the cold parts GCC splits off) begins with its
#     landing pad: endbr64 on amd64; bti c, or paciasp (which is one too), on arm64 (GCC
#     leaves it out of a static function that is only called directly; there is none);
#   - the program carries a control-flow mark (x86: IBT, SHSTK; arm64: BTI) only where
#     every start file it is linked with (Scrt1.o, crti.o, crtn.o) carries it, that is, only
#     where the linker gave it on its own and no option forced it.
# One line says what was proven; a failure names what is missing and ends with status 1.
set -euo pipefail
program=$1
arch=$2
prefix=${3:-}
export LC_ALL=C
readelf=${prefix}readelf
objdump=${prefix}objdump
cxx=${prefix}g++
failed=0
fail() {
    echo "FAIL  $program: $*" >&2
    failed=1
}

case $arch in
amd64)
    protection='-fcf-protection(=full)?'
    pads='endbr64'
    marks='IBT SHSTK'
    note='x86 feature'
    ;;
arm64)
    protection='-mbranch-protection=standard'
    pads='bti c|paciasp'
    marks='BTI'
    note='AArch64 feature'
    ;;
*)
    echo "check-hardening.sh: no check for $arch" >&2
    exit 2
    ;;
esac

# The compile units: "OFFSET NAME PRODUCER" for each (OFFSET in decimal).
units=$("$readelf" --debug-dump=info "$program" | awk '
    function emit() { if (offset != "") print offset "\t" name "\t" producer; offset = "" }
    /^  Compilation Unit @ offset / { emit(); o = $5; sub(/:$/, "", o); offset = o + 0; name = ""; producer = ""; inunit = 1; next }
    / <1><[0-9a-f]+>: / { inunit = 0 }
    inunit && /DW_AT_producer/ { p = $0; sub(/^.*DW_AT_producer[^:]*: (\(indirect[^)]*\): )?/, "", p); producer = p }
    inunit && /DW_AT_name/ && name == "" { n = $0; sub(/^.*DW_AT_name[^:]*: (\(indirect[^)]*\): )?/, "", n); name = n }
    END { emit() }')
# Those compiled from the tree's sources: their file is one of the tree's (the build names
# it from the tree, which dpkg-buildflags' -ffile-prefix-map makes ".").
ours=()
producers=()
while IFS=$'\t' read -r offset name producer; do
    file=${name#./}
    [ -n "$file" ] && [ -f "$file" ] || continue
    ours+=("$offset")
    producers+=("$file: $producer")
done <<<"$units"
if [ ${#ours[@]} -eq 0 ]; then
    fail "no compile unit of its debug information is from this tree's sources"
    exit 1
fi
for line in "${producers[@]}"; do
    file=${line%%: *}
    producer=${line#*: }
    levels=$(grep -oE '(^| )-O[^ ]*' <<<"$producer" | tr -d ' ' | sort -u | paste -sd ' ')
    [ "$levels" = -O2 ] || fail "$file was compiled at ${levels:-no level}, not -O2 alone: $producer"
    grep -qE "(^| )-fstack-clash-protection( |$)" <<<"$producer" ||
        fail "$file was compiled without -fstack-clash-protection: $producer"
    grep -qE "(^| )$protection( |$)" <<<"$producer" ||
        fail "$file was compiled without ${protection%%(*}: $producer"
done

# The functions in our units' address ranges, and the instruction each begins with.
ranges=$("$readelf" --debug-dump=aranges "$program" | awk -v ours=" ${ours[*]} " '
    /Offset into .debug_info:/ { o = $NF; keep = index(ours, " " (o + 0) " ") > 0; next }
    keep && /^ +[0-9a-f]+ +[0-9a-f]+ *$/ { start = ("0x" $1) + 0; length_ = ("0x" $2) + 0; if (length_ > 0) print start, start + length_ }')
entries=$("$objdump" -d --no-show-raw-insn "$program" | awk '
    /^[0-9a-f]+ <[^>]+>:$/ { address = ("0x" $1) + 0; name = $2; sub(/^</, "", name); sub(/>:$/, "", name); want = 1; next }
    want && /^ *[0-9a-f]+:\t/ { line = $0; sub(/^ *[0-9a-f]+:\t/, "", line); gsub(/[ \t]+/, " ", line); print address "\t" name "\t" line; want = 0 }')
functions=$(RANGES=$ranges awk -F '\t' '
    BEGIN { n = split(ENVIRON["RANGES"], r, "\n"); for (i = 1; i <= n; i++) { split(r[i], pair, " "); from[i] = pair[1]; to[i] = pair[2] } }
    $2 ~ /\.cold(\.[0-9]+)?$/ { next }
    { for (i = 1; i <= n; i++) if ($1 >= from[i] && $1 < to[i]) { print $2 "\t" $3; break } }' <<<"$entries")
count=0
while IFS=$'\t' read -r name first; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    grep -qE "^($pads)( |$)" <<<"$first" ||
        fail "$("${prefix}c++filt" "$name") begins with '$first', not ${pads//|/ or }"
done <<<"$functions"
[ $count -gt 0 ] || fail "no function of the tree's sources found in its address ranges"

# The marks: the program's, and those of the start files the linker took.
program_marks=$("$readelf" -n "$program" | sed -n "s/^ *Properties: $note: //p")
start_files=()
for file in Scrt1.o crti.o crtn.o; do
    start_files+=("$("$cxx" -print-file-name="$file")")
done
for mark in $marks; do
    grep -qw "$mark" <<<"$program_marks" || continue
    for file in "${start_files[@]}"; do
        "$readelf" -n "$file" 2>/dev/null | grep "$note:" | grep -qw "$mark" ||
            fail "it is marked $mark, which its start file $file is not: a link option forced the mark"
    done
done

[ $failed = 0 ] || exit 1
echo "hardening of $program: its ${#ours[@]} compile units from the tree name -O2 -fstack-clash-protection ${protection%%(*}; its $count functions compiled from them begin with ${pads//|/ or }; its $note mark: ${program_marks:-none}, as its start files give it"
