#!/usr/bin/env bash
# End-to-end tests: the page in Debian's headless chromium against the browser
# mode, and the native window under Xvfb.
# Usage: tests/e2e/run.sh [PROGRAM [SCREENSHOT]]
#   PROGRAM     the program to test (default: build/trevna)
#   SCREENSHOT  where the window's screenshot goes (default: beside PROGRAM)
#
# Each test file runs on its own. A file that fails is run once more: a page
# driven through a browser on a busy machine can miss a moment, and a second
# failure is a real one. Both are named in the summary at the end, with the
# failing tests' messages, so that a log cut in its middle still shows them.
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
export TREVNA_PROGRAM="$program" TREVNA_SCREENSHOT="$screenshot"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
mapfile -t files < <(find tests/e2e -name '*.test.mjs' | sort)
failed=()
flaky=()
log_of() { echo "$logs/${1//\//_}.log"; }
# One file's run: its TAP log in LOG, and in LOG.failures the dot reporter's
# list of the failing tests with their messages.
run_file() {
  node --test --test-concurrency=1 --test-reporter=tap --test-reporter-destination=stdout \
    --test-reporter=dot --test-reporter-destination="$2.failures" "$1" >"$2" 2>&1
}
for file in "${files[@]}"; do
  log=$(log_of "$file")
  if run_file "$file" "$log"; then
    cat "$log"
    continue
  fi
  cat "$log"
  echo "=== $file failed; running it once more"
  again=0
  run_file "$file" "$log.again" || again=$?
  cat "$log.again"
  if [ "$again" -eq 0 ]; then flaky+=("$file"); else failed+=("$file"); fi
done

failures_of() { sed -n '/Failed tests:/,$p' "$1.failures"; }
echo
echo "=== end-to-end summary: ${#files[@]} files, ${#failed[@]} failed, ${#flaky[@]} passed on the second run"
for file in "${flaky[@]}"; do
  log=$(log_of "$file")
  echo "--- passed on the second run: $file; the first run's failures:"
  failures_of "$log"
done
for file in "${failed[@]}"; do
  log=$(log_of "$file")
  echo "--- FAILED twice: $file"
  failures_of "$log"
  failures_of "$log.again"
done
[ ${#failed[@]} -eq 0 ]
