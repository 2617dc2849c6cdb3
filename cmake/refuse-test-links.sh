#!/bin/sh
# Linker launcher of a program the school runs (cmake/Layers.cmake,
# brevalto_refuse_test_libraries):
#   refuse-test-links.sh <target> <list of test files> <link command...>
# Refuses the link when its command line (and any response file it reads)
# names an archive, module or object built from test sources (the list,
# "path|target" a line, written when the build is generated), or one of the
# target's own objects compiled from a file in a test folder; runs the link
# command as given otherwise. The command line is what the link is made
# from, after every generator expression and every link made after the
# configure guard looked.
target=$1
list=$2
shift 2
if [ ! -f "$list" ]; then
    echo "$target: the list of test files ($list) is missing: configure the build again" >&2
    exit 1
fi
# Every file the command names, a path a line: arguments, the items of a
# -Wl, list, and the words of a response file (@file).
named() {
    for argument in "$@"; do
        case $argument in
        @*) [ -f "${argument#@}" ] && tr -s ' \t' '\n\n' <"${argument#@}" ;;
        *,*) printf '%s\n' "$argument" | tr ',' '\n' ;;
        *) printf '%s\n' "$argument" ;;
        esac
    done | while IFS= read -r item; do
        item=${item#\"}
        item=${item%\"}
        [ -f "$item" ] && printf '%s\n' "$item"
    done | sort -u | tr '\n' '\0' | xargs -0 -r realpath -m --
}
# The list's paths resolved as the command's are, with their targets.
listed=$(grep -v '^|' "$list")
resolved=$(printf '%s\n' "$listed" | cut -d'|' -f1 | tr '\n' '\0' | xargs -0 -r realpath -m --)
refused=$(
    { printf '%s\n' "$listed" | cut -d'|' -f2 | sed 's/^/NAME|/'
      printf '%s\n' "$resolved" | sed 's/^/TEST|/'
      named "$@" | sed 's/^/LINKED|/'
    } | awk -F'|' -v target="$target" '
        $1 == "NAME" { name[++names] = $2; next }
        $1 == "TEST" { test[$2] = name[++tests]; next }
        $2 in test { printf "%s links %s, a library built from test sources that only tests may link (%s)\n", target, test[$2], $2; next }
        $2 ~ ("/CMakeFiles/" target ".dir/") && $2 ~ /\.o(bj)?$/ {
            own = $2
            sub(".*/CMakeFiles/" target ".dir/", "", own)
            while (own ~ /^__\//) own = substr(own, 4)
            if (own ~ /(^|\/)(tests[^\/]*|testing|bench|fuzz)\// || own ~ /^testsupport\//)
                printf "%s is built from test sources (%s)\n", target, $2
        }')
if [ -n "$refused" ]; then
    printf '%s\n' "$refused" >&2
    exit 1
fi
exec "$@"
