#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for benchmark in "$build"/Benchmarks/*Benchmarks; do
    echo "== $(basename "$benchmark")"
    "$benchmark" "$@"
done
echo "== Repeated image previews"
"$build/Benchmarks/SharePreviewMemory"
echo "== Start-up"
MORROWLEAF_SKIP_BUILD=1 "$root/scripts/measure-startup.sh"
