#!/usr/bin/env bash
# Proves from the unstripped program that the Debian package's hardening flags took, in the
# tree it was built from (scripts/internal/build-deb.sh runs it there, in the package's
# Debian root):
#   check-hardening.sh PROGRAM ARCH [TOOL-PREFIX]
# where ARCH is amd64 or arm64 and TOOL-PREFIX the binutils' and compiler's prefix of a
# cross build (aarch64-linux-gnu-). It checks that
#   - the compiler's recorded options (DW_AT_producer) of every compile unit from the tree's
#     sources name -O2 and no other level, -fstack-clash-protection as the last of its
#     -f[no-]stack-clash-protection, and the control-flow protection as the last of its
#     kind: -fcf-protection (full) on amd64, -mbranch-protection=standard on arm64;
#   - every function compiled from the tree's sources (the symbols in those units' address
#     ranges, .debug_aranges) that an indirect branch may reach begins with its landing pad:
#     endbr64 on amd64; bti c, or paciasp (which is one too), on arm64. That is every global
#     function, and every local one whose address the program holds anywhere but as the
#     target of a direct call or jump: in an instruction (x86: a %rip-relative operand;
#     arm64: adr, or adrp with its add), in a dynamic relocation, as its entry point or its
#     DT_INIT or DT_FINI. GCC leaves the pad out of a local function that is only called
#     directly (a static function, a clone such as .constprop, .isra or .part, the .cold
#     part of one), and this check lets it off too; in a program that is not
#     position-independent, whose pointers in data carry no relocation, no function is;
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
    protection=-fcf-protection
    kind='-fcf-protection(=.*)?'  # each of its forms: the last one given holds
    full='-fcf-protection(=full)?'
    pads='endbr64'
    marks='IBT SHSTK'
    note='x86 feature'
    ;;
arm64)
    protection=-mbranch-protection=standard
    kind='-mbranch-protection=.*'
    full='-mbranch-protection=standard'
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
# options PRODUCER PATTERN: the recorded options that PATTERN matches whole, in their order.
options() { tr ' ' '\n' <<<"$1" | grep -xE -- "$2" || true; }
for line in "${producers[@]}"; do
    file=${line%%: *}
    producer=${line#*: }
    levels=$(options "$producer" '-O.*' | sort -u | paste -sd ' ')
    [ "$levels" = -O2 ] || fail "$file was compiled at ${levels:-no level}, not -O2 alone: $producer"
    last=$(options "$producer" '-f(no-)?stack-clash-protection' | tail -n 1)
    [ "$last" = -fstack-clash-protection ] ||
        fail "$file was compiled without -fstack-clash-protection (last given: ${last:-none}): $producer"
    last=$(options "$producer" "$kind" | tail -n 1)
    grep -qxE -- "$full" <<<"$last" ||
        fail "$file was compiled without $protection (last given: ${last:-none}): $producer"
done

# The awk programs below read addresses with hex() and print them in decimal with
# printf "%.0f" (mawk prints a larger number than an int's as 4.29497e+09).
hex='function hex(s,  i, v) { s = tolower(s); sub(/^0x/, "", s); v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }'
# The functions in our units' address ranges: "ADDRESS BINDING NAME" for each, from the
# symbol table.
ranges=$("$readelf" --debug-dump=aranges "$program" | awk -v ours=" ${ours[*]} " "$hex"'
    /Offset into .debug_info:/ { o = $NF; keep = index(ours, " " (o + 0) " ") > 0; next }
    keep && /^ +[0-9a-f]+ +[0-9a-f]+ *$/ { start = hex($1); size = hex($2); if (size > 0) printf "%.0f %.0f\n", start, start + size }')
functions=$("$readelf" -sW "$program" | RANGES=$ranges awk "$hex"'
    BEGIN { n = split(ENVIRON["RANGES"], r, "\n"); for (i = 1; i <= n; i++) { split(r[i], pair, " "); from[i] = pair[1] + 0; to[i] = pair[2] + 0 } }
    $4 == "FUNC" && $7 != "UND" { a = hex($2); for (i = 1; i <= n; i++) if (a >= from[i] && a < to[i]) { printf "%.0f %s %s\n", a, $5, $8; break } }')
# Every instruction ("I ADDRESS TEXT"), and every address that one holds but as the target
# of a direct branch ("T ADDRESS"): x86's %rip-relative operands; arm64's adr, and adrp
# with each add on its register in the same function (an add after the register was
# written again only adds addresses). In a position-independent program that is all code
# can hold of an address but through a relocation.
code=$("$objdump" -d --no-show-raw-insn "$program" | awk -v arch="$arch" "$hex"'
    /^[0-9a-f]+ <[^>]+>:$/ { split("", page); next }
    !/^ *[0-9a-f]+:\t/ { next }
    {
        address = $1; sub(/:$/, "", address); text = $0; sub(/^ *[0-9a-f]+:\t/, "", text)
        gsub(/[ \t]+/, " ", text); sub(/ $/, "", text); printf "I %.0f %s\n", hex(address), text
        if (arch == "amd64") {
            if (text ~ /^((bnd|notrack) )?(call|callq|jmp|jmpq|j[a-z]+) [0-9a-f]+ </) next
            if (match(text, /# [0-9a-f]+ </)) printf "T %.0f\n", hex(substr(text, RSTART + 2, RLENGTH - 4))
        } else {
            split(text, f, /[ ,]+/)
            if (f[1] ~ /^(b|bl|b\.[a-z]+|cbz|cbnz|tbz|tbnz)$/) next
            if (f[1] == "adrp") { page[f[2]] = hex(f[3]); next }
            if (f[1] == "add" && (f[3] in page) && f[4] ~ /^#/) {
                offset = f[4]; sub(/^#/, "", offset)
                printf "T %.0f\n", page[f[3]] + (offset ~ /^0x/ ? hex(offset) : offset + 0)
            }
            if (f[1] == "adr") printf "T %.0f\n", hex(f[3])
        }
    }')
# The addresses that the dynamic relocations, the entry point, DT_INIT and DT_FINI hold;
# none where the program is not position-independent.
if "$readelf" -h "$program" | grep -qE '^ *Type: +DYN'; then
    held=$({
        "$readelf" -rW "$program" | awk "$hex"'
            $1 !~ /^[0-9a-f]+$/ || $3 !~ /^R_/ { next }
            NF == 4 { printf "T %.0f\n", hex($4); next }
            $(NF - 1) ~ /^[-+]$/ && $4 ~ /^[0-9a-f]+$/ && hex($4) != 0 { printf "T %.0f\n", hex($4) + ($(NF - 1) "1") * hex($NF) }'
        "$readelf" -h "$program" | awk "$hex"'/Entry point address:/ { printf "T %.0f\n", hex($NF) }'
        "$readelf" -d "$program" | awk "$hex"'$2 ~ /^\((INIT|FINI)\)$/ { printf "T %.0f\n", hex($3) }'
    })
    exempt=1
else
    held=''
    exempt=0
fi
# Each function's first instruction, and whether an indirect branch may reach it: "NAME
# FIRST REACHED", REACHED being global, taken, fixed (local, in a program that is not
# position-independent) or direct (local and only ever called directly).
entries=$(printf '%s\n%s\n' "$code" "$held" | FUNCTIONS=$functions awk -v exempt=$exempt '
    BEGIN { n = split(ENVIRON["FUNCTIONS"], f, "\n"); for (i = 1; i <= n; i++) { split(f[i], w, " "); if (w[1] == "") continue; want[w[1]] = 1; address[i] = w[1]; bind[i] = w[2]; name[i] = w[3] } }
    $1 == "I" && ($2 in want) && !($2 in first) { line = $0; sub(/^I [0-9]+ /, "", line); first[$2] = line }
    $1 == "T" { taken[$2] = 1 }
    END {
        for (i = 1; i <= n; i++) {
            if (!(i in address)) continue
            a = address[i]
            reached = bind[i] != "LOCAL" ? "global" : !exempt ? "fixed" : (a in taken) ? "taken" : "direct"
            print name[i] "\t" first[a] "\t" reached
        }
    }')
seen=0 count=0 direct=0
while IFS=$'\t' read -r name first reached; do
    [ -n "$name" ] || continue
    seen=$((seen + 1))
    if grep -qE "^($pads)( |$)" <<<"$first"; then
        count=$((count + 1))
    elif [ "$reached" = direct ]; then
        direct=$((direct + 1))
    else
        case $reached in
        global) why='a global function' ;;
        taken) why='its address is taken' ;;
        *) why='in a program that is not position-independent' ;;
        esac
        fail "$("${prefix}c++filt" "$name") begins with '$first', not ${pads//|/ or } ($why)"
    fi
done <<<"$entries"
[ $seen -gt 0 ] || fail "no function of the tree's sources found in its address ranges"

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
echo "hardening of $program: its ${#ours[@]} compile units from the tree name -O2 -fstack-clash-protection $protection; $count of its functions compiled from them begin with ${pads//|/ or }, and local functions only ever called directly, which need none: $direct; its $note mark: ${program_marks:-none}, as its start files give it"
