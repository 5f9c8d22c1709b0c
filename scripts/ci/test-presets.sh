#!/usr/bin/env bash
# The presets' settings given by hand, as the scripts give them to a CMake without presets
# (preset_run in scripts/internal/lib.sh, through scripts/internal/presets.py), against CMake's
# own reading of the presets, in a small project of no language with this tree's
# CMakePresets.json: every configure preset must leave the same cache both ways, and every
# test preset must run CTest the same way (the tests it runs, the most at once, their
# timeout, a failing test's output shown, a run that finds no tests). Then a presets file that
# uses every macro of its schema must give the same cache both ways, and each macro or key
# that the reader does not read must stop it with one line naming it.
#   scripts/ci/test-presets.sh [CMAKE]
# CMAKE (default: the cmake on the PATH), and the ctest beside it, must read presets
# (CMake 3.20 or later).
set -euo pipefail
{
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] && PATH=$(dirname "$1"):$PATH
source scripts/internal/lib.sh
checks_start

# same NAME FILE FILE: the check NAME, that the two files (by preset, by hand) are the same.
same() {
    diff -u --label "by preset" --label "by hand" "$2" "$3" >"$work/diff" || true
    verdict "$1" "$work/diff"
}

# A project of no language with this tree's presets, the toolchain files they name and the
# scripts' reader of them. Its tests: eight that each count, half a second after they start,
# the tests running beside them, so that the most at once shows CTest's jobs; one that fails
# with a line of its own; each of those with the labels that the test presets choose tests
# by; and one without a label.
labels=$(sed -n 's/.*"label": *"^\{0,1\}\([A-Za-z0-9_-]*\)$\{0,1\}".*/\1/p' CMakePresets.json |
    sort -u | paste -sd ';')
project() {
    rm -rf "$work/project"
    mkdir -p "$work/project/scripts"
    cp -r CMakePresets.json cmake "$work/project/"
    cp -r scripts/internal "$work/project/scripts/"
    cat >"$work/project/at-once.sh" <<'SH'
mkdir -p "$1/running" && : >"$1/running/$$" && sleep 0.5
ls "$1/running" | wc -l >>"$1/at-once.txt"
rm "$1/running/$$"
SH
    cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.18)
project(Presets NONE)
enable_testing()
foreach(i RANGE 1 8)
  add_test(NAME at-once-\${i} COMMAND sh \${CMAKE_SOURCE_DIR}/at-once.sh \${CMAKE_BINARY_DIR})
  set_tests_properties(at-once-\${i} PROPERTIES LABELS "$labels")
endforeach()
add_test(NAME fails COMMAND sh -c "echo output of the failing test; exit 1")
set_tests_properties(fails PROPERTIES LABELS "$labels")
add_test(NAME unlabelled COMMAND sh -c true)
CMAKE
}

# by HOW STEP PRESET [ARG...]: preset_run STEP PRESET in the project, by preset (HOW
# "preset") or by hand (HOW "hand").
by() {
    local presets=yes
    [ "$1" = hand ] && presets=no
    (cd "$work/project" && KELVARINE_CMAKE_PRESETS=$presets preset_run "${@:2}")
}

# The cache that configuring made, wherever it is: its path, then its entries, sorted.
cache() {
    local file
    file=$(find "$work" -name CMakeCache.txt)
    echo "${file#"$work"/}"
    [ -z "$file" ] || grep -v '^\(#\|//\|$\)' "$file" | sort
}

# preset_names KIND FILE: the names of the presets of KIND (configurePresets, testPresets)
# in FILE, and for a test preset its configure preset after it.
preset_names() {
    python3 -c 'import json, sys
for p in json.load(open(sys.argv[2])).get(sys.argv[1], []):
    print(p["name"], p.get("configurePreset", ""))' "$1" "$2"
}

while read -r preset _; do
    for how in preset hand; do
        project
        by "$how" configure "$preset" >"$work/out" 2>&1 || cat "$work/out"
        cache >"$work/$how.cache"
    done
    same "configure preset $preset: the same cache" "$work/preset.cache" "$work/hand.cache"
done < <(preset_names configurePresets CMakePresets.json)

# observe HOW PRESET: what CTest does for test preset PRESET, run by HOW.
observe() {
    local folder=$work/project/$3 status=0
    rm -f "$folder/at-once.txt"
    by "$1" test "$2" >"$work/run" 2>&1 || status=$?
    echo "status $status"
    echo "ran: $(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*/\1/p' "$work/run" | sort | paste -sd ' ')"
    echo "the failing test's output shown: $(grep -c '^output of the failing test' "$work/run")"
    echo "the most at once: $(sort -n "$folder/at-once.txt" 2>/dev/null | tail -n 1)"
    by "$1" test "$2" -V -R '^(fails|unlabelled)$' 2>&1 |
        grep -o 'Test timeout computed to be: .*' | sort -u || true
    status=0
    by "$1" test "$2" -R '^no such test$' >"$work/run" 2>&1 || status=$?
    echo "no tests: status $status, $(grep -c 'No tests were found' "$work/run") lines say so"
}

while read -r preset configure; do
    project
    by preset configure "$configure" >/dev/null 2>&1 || true
    folder=$(dirname "$(find "$work/project" -name CMakeCache.txt)")
    for how in preset hand; do
        observe "$how" "$preset" "${folder#"$work"/project/}" >"$work/$how.ctest"
    done
    same "test preset $preset: CTest runs the same" "$work/preset.ctest" "$work/hand.ctest"
done < <(preset_names testPresets CMakePresets.json)

# Every macro of the file's schema, version 2, with $env{} of a set and of an unset variable,
# a lone $ that is no macro, and each kind of cache variable.
mkdir -p "$work/macros/scripts"
cp -r scripts/internal "$work/macros/scripts/"
cat >"$work/macros/CMakePresets.json" <<'JSON'
{"version": 2, "configurePresets": [{
  "name": "every-macro", "generator": "Unix Makefiles",
  "binaryDir": "${sourceParentDir}/${sourceDirName}-${presetName}",
  "cacheVariables": {
    "MACROS": "${sourceDir}|${sourceParentDir}|${sourceDirName}|${presetName}|${generator}|${dollar}",
    "ENVIRONMENT": "$env{KELVARINE_PRESETS_SET}|$penv{KELVARINE_PRESETS_SET}|$env{KELVARINE_PRESETS_UNSET}|$HOME",
    "TYPED": {"type": "STRING", "value": "${presetName}"}, "UNTYPED": {"value": "plain"},
    "ON": true, "OFF": false, "TYPED_ON": {"type": "STRING", "value": true}, "UNSET": null
  }}]}
JSON
printf 'cmake_minimum_required(VERSION 3.18)\nproject(Macros NONE)\n' >"$work/macros/CMakeLists.txt"
for presets in yes no; do
    rm -rf "$work/macros-every-macro"
    (cd "$work/macros" && KELVARINE_PRESETS_SET="a value" KELVARINE_CMAKE_PRESETS=$presets \
        preset_configure every-macro >/dev/null 2>&1) || true
    grep -v '^\(#\|//\|$\)' "$work/macros-every-macro/CMakeCache.txt" |
        sort >"$work/macros.$presets"
done
same "every macro of the schema: the same cache" "$work/macros.yes" "$work/macros.no"

# What the reader refuses, one preset x each: the macros of later schemas or of none, which
# CMake refuses in this file too, and keys that it does not read.
refused() {
    local name=$1 step=$2 preset=$3 want=$4 status=0
    mkdir -p "$work/refused" && printf '%s\n' "$preset" >"$work/refused/CMakePresets.json"
    cp "$work/macros/CMakeLists.txt" "$work/refused/"
    python3 scripts/internal/presets.py "$step" x "$work/refused" >"$work/out" 2>&1 || status=$?
    {
        if ! { [ "$status" = 1 ] && [ "$(wc -l <"$work/out")" = 1 ] &&
            grep -qF -- "$want" "$work/out"; }; then
            echo "status $status and this output, not 1 and one line with \"$want\":"
            cat "$work/out"
        fi
        [[ $want != *"not a macro"* ]] ||
            ! (cd "$work/refused" && cmake --preset x) >/dev/null 2>&1 || echo "CMake takes it"
    } >"$work/complaint"
    verdict "refused: $name" "$work/complaint"
}
configure='{"version": 2, "configurePresets": [{"name": "x", "generator": "Unix Makefiles",
    "binaryDir": "b"'
# shellcheck disable=SC2016 # the macros, as the presets file has them
for macro in '${hostSystemName}' '$vendor{kelvarine}' '${sourceDir' '$env{}' '${nonsense}'; do
    refused "the macro $macro" configure "$configure, \"cacheVariables\": {\"A\": \"$macro\"}}]}" \
        "configure preset x: $macro is not a macro"
done
refused "a configure preset's inherits" configure "$configure, \"inherits\": [\"y\"]}]}" \
    "configure preset x: inherits not read here"
test='"testPresets": [{"name": "x", "configurePreset": "x"'
refused "a test preset's filter by name" test \
    "$configure}], $test, \"filter\": {\"include\": {\"name\": \"a\"}}}]}" \
    "test preset x: filter.include.name not read here"

checks_end test-presets
exit
}
