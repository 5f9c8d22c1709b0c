#!/usr/bin/env bash
# Builds the web version (scripts/build-web.sh), serves it on 127.0.0.1 and checks it in
# headless Chromium through the DevTools protocol: the canvas pixel for pixel against the
# board rule, the page's responsiveness while the frame loop runs, and the loop's passes
# per second. KELVARINE_CHROMIUM names another Chromium binary.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/build-web.sh
if [ -z "${KELVARINE_CHROMIUM:-}" ]; then
    need_packages chromium python3
else
    need_packages python3
fi
python3 tests/web/check_page.py "${KELVARINE_WEB_BUILD:-build-web}"
