#!/usr/bin/env bash
# Measures start-up as processes: starts the release program N times (default 15) on an empty store and N times on
# the ten-year store (20 activities, daily records), interleaved with a bare Qt Widgets program that registers the
# same font files, each ending after its first painted frame, and prints the medians and their ratios: time and
# CPU to the first painted frame (goal: within 3 times the bare program's) and resident memory once idle (goal:
# within 1.5 times the bare program's, plus 3 times the store file's size on the ten-year store). Headless (the
# offscreen platform) unless told otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
# shellcheck source=measuring.sh
source "$root/scripts/measuring.sh"
buildRelease Quillory StartupFloor TenYearStore
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fonts="$build/Morrowleaf_MorrowleafKit.bundle/CalendarFonts"

# The ten-year store, made once; each run starts on a copy of it.
tenYears="$scratch/ten-years"
"$build/Benchmarks/TenYearStore" "$tenYears"
storeBytes="$(du -cb "$tenYears"/Morrowleaf/Morrowleaf.store* | tail -1 | cut -f1)"

# One run, on a copy of the data folder given (or none): prints "<milliseconds to the first frame> <CPU
# milliseconds to it> <idle resident kilobytes>".
measure() {
    local data="$1"
    shift
    local home="$scratch/home-$RANDOM$RANDOM"
    mkdir -p "$home"
    if [[ -n "$data" ]]; then
        cp -r "$data" "$home/data"
    fi
    local start output
    start="$(date +%s%3N)"
    output="$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        MORROWLEAF_EXIT_AFTER_FIRST_FRAME=1 "$@" 2>/dev/null)" || true
    rm -rf "$home"
    local frame cpu rss
    frame="$(awk '/^first-frame /{print $2}' <<<"$output")"
    cpu="$(awk '/^first-frame-cpu-ms /{print $2}' <<<"$output")"
    rss="$(awk '/^idle-rss-kb /{print $2}' <<<"$output")"
    if [[ -z "$frame" || -z "$cpu" || -z "$rss" ]]; then
        echo "A run reported no first frame: $*" >&2
        exit 1
    fi
    echo "$((frame - start)) $cpu $rss"
}

: >"$scratch/program"
: >"$scratch/ten-year-program"
: >"$scratch/floor"
for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        measure "" "$build/Quillory" >>"$scratch/program"
        measure "" "$build/Benchmarks/StartupFloor" "$fonts" >>"$scratch/floor"
        measure "$tenYears" "$build/Quillory" >>"$scratch/ten-year-program"
    else
        measure "$tenYears" "$build/Quillory" >>"$scratch/ten-year-program"
        measure "" "$build/Benchmarks/StartupFloor" "$fonts" >>"$scratch/floor"
        measure "" "$build/Quillory" >>"$scratch/program"
    fi
done

# The median of one column (1: first frame, 2: CPU, 3: memory) of a file of runs.
column() {
    cut -d' ' -f"$2" "$scratch/$1" | median
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'
}

floorFrame="$(column floor 1)"
floorCPU="$(column floor 2)"
floorMemory="$(column floor 3)"
echo "Runs: $runs of each, interleaved ($QT_QPA_PLATFORM); bare Qt: first frame ${floorFrame} ms, CPU ${floorCPU} ms, idle ${floorMemory} kB"
for store in program ten-year-program; do
    frame="$(column "$store" 1)"
    cpu="$(column "$store" 2)"
    memory="$(column "$store" 3)"
    if [[ "$store" == program ]]; then
        echo "On an empty store, medians:"
        allowance=0
    else
        echo "On the ten-year store ($((storeBytes / 1024)) kB), medians:"
        allowance=$((3 * storeBytes / 1024))
    fi
    echo "  First painted frame: Quillory ${frame} ms, ratio $(ratio "$frame" "$floorFrame") (goal: at most 3)"
    echo "  CPU to the first frame: Quillory ${cpu} ms, ratio $(ratio "$cpu" "$floorCPU") (goal: at most 3)"
    echo "  Resident memory once idle: Quillory ${memory} kB, ratio $(ratio "$memory" "$floorMemory"), ratio less 3 times the store $(ratio "$((memory - allowance))" "$floorMemory") (goal: at most 1.5)"
done
