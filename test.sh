#!/usr/bin/env bash
# Installs what is missing, builds Debug with AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors),
# checks the lock annotations with clang and runs every test; then the media and kernel tests again in an
# optimised build, the H.264 decoder's tests in the Release build that ./run.sh makes, and the threaded tests
# under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs ctest in a build folder under a virtual display, which the on-screen tests need.
run_ctest() {
    local build_dir=$1
    shift
    (cd "$build_dir" && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$jobs" --timeout 600 "$@")
}

debug_dir=build/debug
cmake -S . -B "$debug_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTRELLE_SANITIZE=ON -DVISTRELLE_WERROR=ON
cmake --build "$debug_dir" -j"$jobs"
# The lock rules the code states as annotations, checked by clang's thread-safety analysis (syntax only).
scripts/check-thread-safety.sh "$debug_dir"
run_ctest "$debug_dir"

# Vectorised kernels and readers can go wrong only when optimised: run their tests in an optimised build too
# (without -Werror: GCC's flow-based warnings at -O2 report false bounds in the standard library).
release_dir=build/relwithdebinfo
cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVISTRELLE_BENCH=OFF
cmake --build "$release_dir" -j"$jobs" --target vistrelle_media_tests
run_ctest "$release_dir" -L media

# The decoder as users run it: the Release build that ./run.sh makes links it with link-time optimisation.
user_dir=build/release
cmake -S . -B "$user_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTRELLE_BENCH=OFF
cmake --build "$user_dir" -j"$jobs" --target vistrelle_h264_syntax_tests vistrelle_h264_pipeline_tests \
    vistrelle_h264_front_tests vistrelle_h264_hw_tests vistrelle_h264_hw_mb_tests h264_decode_yuv
run_ctest "$user_dir" -L h264

# Where threads meet (tests labelled threads), ThreadSanitizer watches the same tests run.
tsan_dir=build/tsan
cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTRELLE_TSAN=ON -DVISTRELLE_BENCH=OFF
cmake --build "$tsan_dir" -j"$jobs" --target platform_base_tests platform_ui_tests vistrelle_core_tests \
    vistrelle_cloud_tests vistrelle_browse_tests vistrelle_import_tests vistrelle_playback_tests platform_av_tests \
    vistrelle_h264_front_tests
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} run_ctest "$tsan_dir" -L threads
