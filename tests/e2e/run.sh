#!/usr/bin/env bash
# End-to-end tests: the page in Debian's headless chromium against the browser
# mode, and the native window under Xvfb.
# Usage: tests/e2e/run.sh [PROGRAM [SCREENSHOT]]
#   PROGRAM     the program to test (default: build/trevna)
#   SCREENSHOT  where the window's screenshot goes (default: beside PROGRAM)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$root/build/trevna}")
screenshot=$(realpath -m "${2:-$(dirname "$program")/window-smoke.png}")
if [ ! -d "$root/node_modules/playwright-core" ]; then
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The page draws its charts with the vendored chart library.
[ -f "$root/web/vendor/chart.umd.js" ] || bash "$root/scripts/vendor-web" >/dev/null
cd "$root"
TREVNA_PROGRAM="$program" TREVNA_SCREENSHOT="$screenshot" node --test --test-concurrency=1 tests/e2e/
