#!/usr/bin/env bash
# Measures what an acceptance run costs: starts the release program N times (default 15) on an empty store,
# interleaving plain starts that end after their first painted frame with acceptance runs of an empty script that
# end once their report is written, and prints the medians of the time to the first frame and of the whole run,
# and their ratio. Headless, on the offscreen platform with a 1920 × 1080 screen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
# shellcheck source=measuring.sh
source "$root/scripts/measuring.sh"
buildRelease Quillory
export QT_QPA_PLATFORM="offscreen:configfile=$root/Tests/Support/LargeScreen.json"

# A fresh home, and a configuration whose store and output folder lie in it.
prepare() {
    local home="$scratch/home-$RANDOM$RANDOM"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    cat >"$home/configuration.json" <<JSON
{"today": {"year": 2026, "month": 9, "day": 14, "isLeapMonth": false}, "localeIdentifier": "en_US",
 "calendarIdentifier": "gregorian", "firstWeekday": 1, "timeZoneIdentifier": "America/New_York",
 "storeURL": "file://$home/store/Morrowleaf.store", "outputDirectory": "file://$home/output"}
JSON
    echo "$home"
}

# Milliseconds from the start to the first painted frame.
firstFrame() {
    local home start output frame
    home="$(prepare)"
    start="$(date +%s%3N)"
    output="$(HOME="$home" XDG_RUNTIME_DIR="$home/runtime" MORROWLEAF_ACCEPTANCE_CONFIGURATION="$home/configuration.json" \
        MORROWLEAF_EXIT_AFTER_FIRST_FRAME=1 "$build/Quillory" 2>/dev/null)" || true
    frame="$(awk '/^first-frame /{print $2}' <<<"$output")"
    if [[ -z "$frame" ]]; then
        echo "A start reported no first frame" >&2
        exit 1
    fi
    echo "$((frame - start))"
}

# Milliseconds from the start to the end of an acceptance run with an empty script.
acceptanceRun() {
    local home start end
    home="$(prepare)"
    start="$(date +%s%3N)"
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" MORROWLEAF_ACCEPTANCE_CONFIGURATION="$home/configuration.json" \
        MORROWLEAF_ACCEPTANCE_REPORT=report.json MORROWLEAF_ACCEPTANCE_INTERACTIONS='[]' "$build/Quillory" 2>/dev/null
    end="$(date +%s%3N)"
    if [[ ! -f "$home/output/report.json" ]]; then
        echo "An acceptance run wrote no report" >&2
        exit 1
    fi
    echo "$((end - start))"
}

: >"$scratch/frames"
: >"$scratch/runs"
for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        firstFrame >>"$scratch/frames"
        acceptanceRun >>"$scratch/runs"
    else
        acceptanceRun >>"$scratch/runs"
        firstFrame >>"$scratch/frames"
    fi
done

frame="$(median <"$scratch/frames")"
whole="$(median <"$scratch/runs")"
echo "Runs: $runs of each, interleaved, on an empty store ($QT_QPA_PLATFORM)"
echo "Median: start to first frame ${frame} ms, acceptance run with an empty script ${whole} ms, ratio $(awk -v a="$whole" -v b="$frame" 'BEGIN {printf "%.2f", a / b}')"
