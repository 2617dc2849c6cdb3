#!/usr/bin/env bash
# The growth of each write screens_bench times, from 16 to 32 times the
# sample school, over runs that take turns (16, 32, 16, 32, ...), each on a
# fresh copy of the same two schools: on a machine shared with other work
# two runs minutes apart may meet a different load, and the turns let it
# weigh on both sizes alike. Prints each write's median over the runs at
# each size (wall time and the processor's) and their ratio, saying whether
# the wall time's is at most 1.5.
#
#   bash app/bench/screens_growth.sh [runs] [screens] [folder]
#
# runs: how many at each size (3 unless given); screens: as screens_bench
# takes them, comma-separated (every screen unless given); folder: where the
# two schools are built once and kept (a new temporary folder unless given).
# The benchmark is the optimised build's (scripts/user-build.sh), or the
# program SCREENS_BENCH names. Run it under taskset to keep it on one core.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=${SCREENS_BENCH:-build/app/screens_bench}
runs=${1:-3}
screens=${2:-}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder"
trap 'rm -f "$folder/writes.$$"' EXIT
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 1; }

for scale in 16 32; do
    school="$folder/school$scale.mdb"
    # A screen of no such name: the school is built and kept, and no screen
    # is opened.
    [ -f "$school" ] || "$bench" $scale "$school" none >/dev/null
done
for run in $(seq 1 "$runs"); do
    for scale in 16 32; do
        work="$folder/work$scale.mdb"
        cp "$folder/school$scale.mdb" "$work"
        rm -f "$work.writes"
        "$bench" $scale "$work" ${screens:+"$screens"} >/dev/null
        # Each line: size, then the write's "name<TAB>ms<TAB>cpu".
        sed "s/^/$scale\t/" "$work.writes" >>"$folder/writes.$$"
        rm -f "$work" "$work.writes"
    done
done

awk -F '\t' '
function median(list,    n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{
    key = $2
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    ms[$1, key] = ms[$1, key] " " $3
    cpu[$1, key] = cpu[$1, key] " " $4
}
END {
    for (k = 1; k <= count; ++k) {
        key = order[k]
        if (!((16 SUBSEP key) in ms) || !((32 SUBSEP key) in ms))
            continue
        a = median(ms[16, key]); b = median(ms[32, key])
        c = median(cpu[16, key]); d = median(cpu[32, key])
        if (a <= 0 || b < 0)
            continue
        printf("growth %-44s %.1f -> %.1f ms, %.2f times (cpu %.1f -> %.1f ms, %.2f times): %s\n",
               key, a, b, b / a, c, d, (c > 0 ? d / c : 0),
               (b / a <= 1.5 ? "at most 1.5" : "OVER 1.5"))
    }
}' "$folder/writes.$$"
