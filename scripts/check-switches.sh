#!/usr/bin/env bash
# Configures the project once for each switch README.md names, each in a
# scratch folder of its own, as the given build is configured but for that
# switch: a switch the notes offer a developer must configure, however
# rarely anyone sets it. The switches are read from the README itself, so
# one named there later is checked as well: every -D<NAME>=<value>, every
# BREVALTO_<NAME>=<value>, and every on/off option of the build
# (BREVALTO_<NAME>) named alone, set the other way from the build's.
# Fails, with CMake's output, when a configuration fails or when the build
# does not know a switch the README names.
#   bash scripts/check-switches.sh <configured build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$(cd "${1:?usage: check-switches.sh <configured build folder>}" && pwd)
cache=$base/CMakeCache.txt
if [ ! -f "$cache" ]; then
    echo "check-switches.sh: $base is not a configured build" >&2
    exit 1
fi

# The build's own settings ("NAME:TYPE=value"): its options and what
# chooses its compiler and flags; entries CMake keeps for itself are left.
settings=$(grep -E '^(BREVALTO_[A-Z0-9_]+|CMAKE_BUILD_TYPE|CMAKE_CXX_COMPILER|CMAKE_CXX_FLAGS[A-Z_]*|CMAKE_(EXE|SHARED|MODULE)_LINKER_FLAGS[A-Z_]*):[A-Z]+=' "$cache" |
    grep -vE '^[^:]*:(INTERNAL|STATIC)=' || true)
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")

# "NAME=value" for each switch the README names.
switches=$(
    {
        grep -oE -- '-D[A-Za-z_][A-Za-z0-9_]*=[^`[:space:])]+' "$root/README.md" | sed 's/^-D//'
        grep -oE -- '(^|[^-A-Za-z0-9_])BREVALTO_[A-Z0-9_]+=[^`[:space:])]+' "$root/README.md" |
            sed 's/^[^B]*//'
        # An option named alone: the other way from the build's.
        grep -oE 'BREVALTO_[A-Z0-9_]+' "$root/README.md" | sort -u | while read -r name; do
            value=$(printf '%s\n' "$settings" | sed -n "s/^$name:BOOL=//p")
            case $value in
            ON | on | TRUE | true | 1) printf '%s=OFF\n' "$name" ;;
            OFF | off | FALSE | false | 0) printf '%s=ON\n' "$name" ;;
            esac
        done
    } | awk -F= '!seen[$1]++'
)
if [ -z "$switches" ]; then
    echo "check-switches.sh: README.md names no switch: the pattern here no longer reads it" >&2
    exit 1
fi

scratch=$(mktemp -d "$base/switches.XXXXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
failed=0
checked=0
while IFS= read -r switch; do
    name=${switch%%=*}
    args=()
    while IFS= read -r entry; do
        [ -n "$entry" ] || continue
        entry_name=${entry%%:*}
        [ "$entry_name" = "$name" ] || args+=("-D$entry")
    done <<<"$settings"
    folder=$scratch/$name
    if ! output=$(cmake -S "$root" -B "$folder" ${generator:+-G "$generator"} "${args[@]}" "-D$switch" 2>&1); then
        printf '== -D%s: the configuration failed ==\n%s\n' "$switch" "$output" >&2
        failed=1
    elif printf '%s\n' "$output" | awk '
            /Manually-specified variables were not used/ { on = 1; next }
            on && /^[[:space:]]*$/ { if (names) on = 0; next }
            on { gsub(/[[:space:]]/, ""); print; ++names }' | grep -qxF "$name"; then
        printf '== -D%s: the build does not know %s ==\n%s\n' "$switch" "$name" "$output" >&2
        failed=1
    else
        echo "-D$switch: configured"
    fi
    checked=$((checked + 1))
    rm -rf -- "$folder"
done <<<"$switches"
echo "$checked switches of README.md configured, $([ "$failed" = 0 ] && echo "none" || echo "some") failed"
exit "$failed"
