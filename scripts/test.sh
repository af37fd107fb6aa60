#!/usr/bin/env bash
# Installs what is missing, then builds every test runner twice, each in a folder of its own, and runs every test in
# each: first as people build the program (Release), then with AddressSanitizer and UndefinedBehaviorSanitizer (Debug).
# The second build and run happen whatever the first gives; fails when either build or any test in either fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
export QT_QPA_PLATFORM=offscreen

# Configures, builds and runs the whole suite in the folder given; the rest are CMake options. Twice as many tests run
# as there are cores: most spend their time waiting, asleep, for a display, a bus or a program they started.
suite() {
    local build="$1"
    shift
    cmake -S "$root" -B "$build" -G Ninja "$@" &&
        cmake --build "$build" &&
        ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$((2 * $(nproc)))"
}

failed=()
# The two builds lay each target's files out in batches differently (cmake/UnityBatches.cmake): a file that compiles
# only through what a batch neighbour included fails in one of them. Strides make more batches, cheaper in Release.
# No test runs the benchmarks (scripts/benchmark.sh builds and runs them).
suite "$root/build/release-tests" -DCMAKE_BUILD_TYPE=Release -DMORROWLEAF_SANITIZE=OFF \
    -DMORROWLEAF_BUILD_BENCHMARKS=OFF -DMORROWLEAF_UNITY_BATCHES=strides || failed+=("Release")
(
    # Leak detection is set for each test by CMake, with the suppressions in Tests/Support/LeakSuppressions.txt.
    export ASAN_OPTIONS="abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    # The benchmarks measure the release build alone.
    # Line tables are all the sanitizers' reports need; full debug information would double the build's time.
    suite "$root/build/tests" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMORROWLEAF_SANITIZE=ON \
        -DMORROWLEAF_BUILD_BENCHMARKS=OFF -DMORROWLEAF_UNITY_BATCHES=runs
) || failed+=("sanitizer (Debug)")
if ((${#failed[@]} > 0)); then
    echo "The suite failed in the build: ${failed[*]}" >&2
    exit 1
fi
