#!/usr/bin/env bash
# Runs a test program. When the run is of one on-screen test (a --gtest_filter naming a ...Screen suite, as
# ctest runs each discovered test), the program gets a virtual display of its own: an Xvfb that tells its
# display number through -displayfd once it accepts clients, and ends with the test. On-screen tests then
# run side by side, each moving its own pointer. Any other run (the test listing, the other tests) goes
# straight through, on the display it was given.
set -euo pipefail

own=0
for arg in "$@"; do
    case "$arg" in
        --gtest_filter=*Screen.*) own=1 ;;
    esac
done
[[ $own == 1 ]] || exec "$@"

command -v Xvfb >/dev/null || { echo "own-display: Xvfb is missing (scripts/install-deps.sh)" >&2; exit 1; }
log=$(mktemp -t own-display.XXXXXX)
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$log"; }
xvfb_pid=$XVFB_PID
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$log"' EXIT
# Xvfb writes the number when it is ready; the limit only ends a start that hangs.
if ! read -r -t 120 number <&"${XVFB[0]}"; then
    echo "own-display: Xvfb gave no display number" >&2
    cat "$log" >&2
    exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$@"
