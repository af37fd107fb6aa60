#!/usr/bin/env bash
# Measures start-up as processes: starts the release program N times (default 15) on an empty store, interleaved
# with a bare Qt Widgets program that registers the same font files, each ending after its first painted frame, and
# prints the medians and their ratios: time to the first painted frame (goal: within 3 times the bare program's) and
# resident memory once idle (goal: within 1.5 times). Headless (the offscreen platform) unless told otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
# shellcheck source=measuring.sh
source "$root/scripts/measuring.sh"
buildRelease Quillory StartupFloor
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fonts="$build/Morrowleaf_MorrowleafKit.bundle/CalendarFonts"

# One run: prints "<milliseconds to the first frame> <idle resident kilobytes>".
measure() {
    local home="$scratch/home-$RANDOM$RANDOM"
    mkdir -p "$home"
    local start output
    start="$(date +%s%3N)"
    output="$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        MORROWLEAF_EXIT_AFTER_FIRST_FRAME=1 "$@" 2>/dev/null)" || true
    local frame rss
    frame="$(awk '/^first-frame /{print $2}' <<<"$output")"
    rss="$(awk '/^idle-rss-kb /{print $2}' <<<"$output")"
    if [[ -z "$frame" || -z "$rss" ]]; then
        echo "A run reported no first frame: $*" >&2
        exit 1
    fi
    echo "$((frame - start)) $rss"
}

: >"$scratch/program"
: >"$scratch/floor"
for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        measure "$build/Quillory" >>"$scratch/program"
        measure "$build/Benchmarks/StartupFloor" "$fonts" >>"$scratch/floor"
    else
        measure "$build/Benchmarks/StartupFloor" "$fonts" >>"$scratch/floor"
        measure "$build/Quillory" >>"$scratch/program"
    fi
done

programFrame="$(cut -d' ' -f1 "$scratch/program" | median)"
floorFrame="$(cut -d' ' -f1 "$scratch/floor" | median)"
programMemory="$(cut -d' ' -f2 "$scratch/program" | median)"
floorMemory="$(cut -d' ' -f2 "$scratch/floor" | median)"
echo "Runs: $runs of each, interleaved, on an empty store ($QT_QPA_PLATFORM)"
echo "First painted frame, median: Quillory ${programFrame} ms, bare Qt ${floorFrame} ms, ratio $(awk -v a="$programFrame" -v b="$floorFrame" 'BEGIN {printf "%.2f", a / b}') (goal: at most 3)"
echo "Resident memory once idle, median: Quillory ${programMemory} kB, bare Qt ${floorMemory} kB, ratio $(awk -v a="$programMemory" -v b="$floorMemory" 'BEGIN {printf "%.2f", a / b}') (goal: at most 1.5)"
