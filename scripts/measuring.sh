# Sourced by the measuring scripts: the release build they measure, a scratch folder removed on exit, and medians.
# Expects `root` to be set to the checkout.

build="$root/build/release"

# Builds the given targets in the release build, unless MORROWLEAF_SKIP_BUILD is set.
buildRelease() {
    if [[ "${MORROWLEAF_SKIP_BUILD:-}" == "" ]]; then
        "$root/scripts/install-dependencies.sh"
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$build" --target "$@" >/dev/null
    fi
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The median of the numbers on standard input, one per line.
median() {
    sort -n | awk '{values[NR] = $1} END {print (NR % 2) ? values[(NR + 1) / 2] : (values[NR / 2] + values[NR / 2 + 1]) / 2}'
}
