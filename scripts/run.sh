#!/usr/bin/env bash
# Installs what is missing, builds Quillory in release mode and starts it. With no display it starts the window on a
# virtual display (Xvfb), saves its first frame as a PNG in build/screenshots and exits.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Quillory
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    folder="$root/build/screenshots"
    mkdir -p "$folder"
    file="$folder/first-frame.png"
    echo "No display: starting Quillory on a virtual display (Xvfb) to save its first frame in $folder."
    MORROWLEAF_FIRST_FRAME_SCREENSHOT="$file" xvfb-run -a -s "-screen 0 1920x1080x24" "$build/Quillory" "$@"
    echo "First frame saved: $file"
    exit 0
fi
exec "$build/Quillory" "$@"
