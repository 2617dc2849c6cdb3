#!/usr/bin/env bash
# What the check after a program's link (cmake/refuse-test-links.sh holds)
# costs beside the link itself: links the program again, as the build does
# but without the guard and into a scratch folder, then checks that copy
# the first time (no symbols kept yet, as after a clean build) and again
# (all kept: a relink after a change reads only the objects it rebuilt),
# and prints each time and its share of the link. The build's own program and kept
# symbols are left alone. A Ninja build, with the program built.
#   bash scripts/bench-link-guard.sh [build folder] [program target] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-test}" && pwd)
target=${2:-brevalto}
runs=${3:-3}
list=$build/guard/test_files.txt
program=$(ninja -C "$build" -t query "$target" 2>/dev/null | awk '/input:/ { getline; print $1; exit }')
command=$(ninja -C "$build" -t commands "$program" | tail -1)
if [ ! -f "$list" ] || ! printf '%s' "$command" | grep -q 'refuse-test-links.sh link'; then
    echo "bench-link-guard.sh: $build links no guarded $target" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
# The link as the build runs it, without the guard in front, into the
# scratch folder: "<guard> link <target> <list> <link...> && <post steps>".
link=${command#*: && }
link=${link%% && *}
link=${link#*refuse-test-links.sh link * "$list" }
link=${link/ -o $program / -o $scratch/program }
mkdir -p "$scratch/guard"
cp "$list" "$scratch/guard/test_files.txt"
seconds() {
    local start
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.3f\n", end - start }'
}
for run in $(seq "$runs"); do
    rm -rf "$scratch/guard/symbols"
    linked=$(cd "$build" && seconds sh -c "$link")
    first=$(seconds sh "$root/cmake/refuse-test-links.sh" holds "$target" "$scratch/guard/test_files.txt" "$scratch/program")
    again=$(seconds sh "$root/cmake/refuse-test-links.sh" holds "$target" "$scratch/guard/test_files.txt" "$scratch/program")
    awk -v run="$run" -v linked="$linked" -v first="$first" -v again="$again" 'BEGIN {
        printf "run %d: link %.2f s; check %.2f s (%.2f of the link) the first time, %.2f s (%.2f) again\n",
            run, linked, first, first / linked, again, again / linked }'
done
