#!/usr/bin/env bash
# Starts Vistrelle: installs the Debian packages that are missing (scripts/install-deps.sh), builds the
# Release program folder into build/release and starts build/release/program/vistrelle with the arguments
# given. The program shows windows, so it needs a display. A start with nothing changed only checks: one
# package query, no configure step, and a build that finds nothing to do.
set -euo pipefail
cd "$(dirname "$0")"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<'MESSAGE'
run.sh: there is no display to show Vistrelle on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a desktop session, or give it a virtual display, for example:
    xvfb-run -a -s "-screen 0 1600x1200x24" ./run.sh
MESSAGE
    exit 1
fi

scripts/install-deps.sh
# A configured build folder is configured again by the build itself when a CMakeLists.txt changed; ninja then
# finds quickly that nothing else needs doing.
if [[ ! -f build/release/build.ninja || ! -f build/release/CMakeCache.txt ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTRELLE_BENCH=OFF
fi
cmake --build build/release --target program_folder
exec build/release/program/vistrelle "$@"
