#!/usr/bin/env bash
# Builds the web zip (scripts/package.sh web), unpacks it into an empty folder and checks
# the page from there, served on 127.0.0.1: in headless Chromium through the DevTools
# protocol (tests/web/check_page.py: the canvas pixel for pixel against the board rule,
# at device scale 1 and 2, the page's responsiveness while the frame loop runs, the loop's
# passes per second, the sentences for a browser without WebGL and for the page opened as
# a file), and in Firefox ESR on a virtual X display through Marionette
# (tests/web/check_firefox.py: the board at device scale 2, served and as a file, and
# without WebGL). Every picture of the canvas is judged by the native build's screenshot
# checker, kelvarine-check-board, built for the same board (program_build: build/, or the
# build KELVARINE_BUILD names). KELVARINE_CHROMIUM and KELVARINE_FIREFOX name other
# browsers.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

bash scripts/package.sh web
zip=$(ls -t dist/kelvarine-*-web.zip | head -n1)
browsers=()
[ -n "${KELVARINE_CHROMIUM:-}" ] || browsers+=(chromium)
# Firefox's WebGL runs on Mesa's GL through EGL on the virtual display.
[ -n "${KELVARINE_FIREFOX:-}" ] || browsers+=(firefox-esr "${DISPLAY_PACKAGES[@]}" libegl1 libegl-mesa0)
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" unzip "${browsers[@]}"
program_build kelvarine-check-board

folder=$(unpack_zip "$zip" build-web-test/unpacked kelvarine.html)
# The board the page was built for, as the board's facts state it: the checker's must be
# the same.
board=${KELVARINE_WEB_BUILD:-build-web}/board.env
if ! cmp -s "$board" "$build_dir"/board.env; then
    echo "The web build's board ($board) is not the checker's ($build_dir/board.env):" >&2
    diff "$board" "$build_dir"/board.env >&2 || true
    exit 1
fi
facts=("--board" "$board" "--checker" "$build_dir"/kelvarine-check-board)
status=0
debian_python tests/web/check_page.py "$folder" "${facts[@]}" || status=1
debian_python tests/web/check_firefox.py "$folder" "${facts[@]}" || status=1
exit $status
