#!/bin/sh
# The link guard of a program the school runs (cmake/Layers.cmake,
# brevalto_refuse_test_libraries), in two parts:
#
#   refuse-test-links.sh link <target> <list> <link command...>
# is the program's linker launcher. It refuses the link when its command
# names a library or object built from test sources, or one of the
# project's objects compiled from a test source (a unity build's batch among
# them, by the files it includes); runs the link command as given otherwise.
# It reads every file the command names: arguments, the items of a -Wl, or
# -Xlinker list (--library and --library-path with their names too), the
# words of a response file (@file, and one named inside one), the inputs of
# a linker script it names (INPUT, GROUP, AS_NEEDED, SEARCH_DIR), and each
# -l<name> or -l:<file> found in the -L folders as the linker would find it.
# The command line is what the link is made from, after every generator
# expression and every link made after the configure guard looked.
#
#   refuse-test-links.sh holds <target> <list> <program>
# runs once the program is linked (a step after its link), whatever its
# link line said: it refuses the program, and removes it, when the program
# or a shared library of the build it loads defines a symbol that only
# code built from test sources defines (a symbol a product object defines
# too, an inline function or template both compile, is the product's; one
# a product object defines only weakly and the program holds as a strong
# definition, a link-time seam's, came from the tests). The symbols of test
# code are read from the objects of the test libraries (and of product
# targets compiled from a test source): a test program's own objects are
# linked by no other target but by their names on its link line, which the
# link guard refuses. A shared library of the build the program needs is
# found in its run paths, or among the build's own libraries where it has
# none. It also refuses a shared library of the build that the program
# loads and that was built from test sources, and a program (or shared
# library of the build) without a symbol table, stripped as it was linked,
# whose code cannot be read: strip a copy once it is checked.
#
# The list, written when the build is generated, holds a line per fact:
#   X|<pattern>         what counts as a test source (cmake/TestPaths.cmake)
#   S|<source root>
#   T|<target>|<file>   a library file of a target built from test sources
#   O|<target>|<object> an object of a library built from test sources
#   E|<target>|<object> an object of a program built from test sources
#   P|<target>|<object> an object a product target compiles (it may still
#                       be compiled from a test source: the guard looks)
#   L|<target>|<file>   a product library's file
mode=$1
target=$2
list=$3
shift 3
if [ ! -f "$list" ]; then
    echo "$target: the list of test files ($list) is missing: configure the build again" >&2
    exit 1
fi

# The list with each object of a product target that is compiled from a
# test source, or a unity batch that includes one, marked: "Q|target|object|
# source" (the test source it holds). Reads the unity batches' sources.
classified() {
    awk -F'|' '
        function is_test(path,   i) {
            for (i = 1; i <= patterns; ++i)
                if (path ~ pattern[i])
                    return 1
            return 0
        }
        $1 == "X" { pattern[++patterns] = substr($0, 3); print; next }
        $1 == "S" { root = substr($0, 3); print; next }
        $1 != "P" { print; next }
        {
            object = $3
            # The source, from its object: CMake names an object after the
            # source path from the target folder, ".." written as "__".
            own = object
            sub(/.*\/CMakeFiles\/[^\/]*\.dir\//, "", own)
            while (own ~ /^\.\//) own = substr(own, 3)
            while (own ~ /^__\//) own = substr(own, 4)
            sub(/\.o(bj)?$/, "", own)
            if (is_test(own)) { print "Q|" $2 "|" object "|" own; next }
            if (own ~ /^Unity\/unity_[^\/]*$/) {
                unity = object
                sub(/\.o(bj)?$/, "", unity)
                held = ""
                while ((getline line < unity) > 0) {
                    if (line !~ /^#include "/)
                        continue
                    sub(/^#include "/, "", line)
                    sub(/"$/, "", line)
                    if (index(line, root "/") == 1)
                        line = substr(line, length(root) + 2)
                    if (is_test(line)) { held = line; break }
                }
                close(unity)
                if (held != "") { print "Q|" $2 "|" object "|" held; next }
            }
            print
        }' "$list"
}

# Every file a link command names, a line each, resolved.
named() {
    for argument in "$@"; do
        printf '%s\n' "$argument"
    done | awk '
        # Splits the words of a response file as the compiler driver does:
        # blanks part them, quotes and a backslash keep them whole.
        function words(text, out,   n, i, c, word, quote, have) {
            n = 0; word = ""; quote = ""; have = 0
            for (i = 1; i <= length(text); ++i) {
                c = substr(text, i, 1)
                if (quote != "") {
                    if (c == quote) quote = ""
                    else if (c == "\\" && quote == "\"" && i < length(text)) { word = word substr(text, ++i, 1) }
                    else word = word c
                } else if (c == "\"" || c == "\047") { quote = c; have = 1 }
                else if (c == "\\" && i < length(text)) { word = word substr(text, ++i, 1); have = 1 }
                else if (c ~ /[ \t\r\n]/) { if (have || word != "") out[++n] = word; word = ""; have = 0 }
                else { word = word c; have = 1 }
            }
            if (have || word != "") out[++n] = word
            return n
        }
        function take(word, depth,   file, text, line, n, i, parts, items) {
            if (word ~ /^@/ && depth < 8) {
                file = substr(word, 2)
                text = ""
                while ((getline line < file) > 0) text = text line "\n"
                close(file)
                n = words(text, items)
                for (i = 1; i <= n; ++i) take(items[i], depth + 1)
                return
            }
            if (word ~ /^-Wl,/) {
                n = split(substr(word, 5), parts, ",")
                for (i = 1; i <= n; ++i) linker(parts[i], depth)
                return
            }
            if (word == "-Xlinker") { xlinker = 1; return }
            if (xlinker) { xlinker = 0; linker(word, depth); return }
            if (word == "-L") { dir_next = 1; return }
            if (dir_next) { dir_next = 0; print "D|" word; return }
            if (word ~ /^-L./) { print "D|" substr(word, 3); return }
            if (word == "-l") { lib_next = 1; return }
            if (lib_next) { lib_next = 0; print "l|" word; return }
            if (word ~ /^-l./) { print "l|" substr(word, 3); return }
            if (depth < 8 && word !~ /^-/ && is_script(word)) { script(word, depth); return }
            print "F|" word
        }
        # A word the linker itself reads (after -Wl, or -Xlinker).
        function linker(word, depth) {
            if (word ~ /^--library-path=/) { print "D|" substr(word, 16); return }
            if (word ~ /^--library=/) { print "l|" substr(word, 11); return }
            if (word == "--library-path") { dir_next = 1; return }
            if (word == "--library") { lib_next = 1; return }
            take(word, depth)
        }
        # A file named that is neither an object nor an archive (nor a shared
        # library) is a linker script, whose inputs the linker reads: a file,
        # -l<name>, or a name looked for beside the script and then in the
        # library folders.
        function is_script(file,   line, read) {
            read = (getline line < file)
            close(file)
            return read > 0 && line !~ /^(\177ELF|!<arch>|!<thin>)/
        }
        function script(file, depth,   text, line, dir, n, i, t, parts, stack, top, keyword) {
            text = ""
            while ((getline line < file) > 0) text = text line "\n"
            close(file)
            gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", text)
            gsub(/\(/, " ( ", text); gsub(/\)/, " ) ", text); gsub(/,/, " ", text)
            dir = file
            if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
            n = split(text, parts, /[ \t\r\n]+/)
            top = 0; keyword = ""
            for (i = 1; i <= n; ++i) {
                t = parts[i]
                if (t == "") continue
                if (t == "(") { stack[++top] = keyword; continue }
                if (t == ")") { if (top > 0) --top; continue }
                keyword = t
                if (top == 0) continue
                gsub(/"/, "", t)
                if (stack[top] == "SEARCH_DIR") { print "D|" t; continue }
                if (stack[top] !~ /^(INPUT|GROUP|AS_NEEDED)$/) continue
                if (t ~ /^-l./) { print "l|" substr(t, 3); continue }
                if (t !~ /^\// && !readable(t) && readable(dir "/" t)) t = dir "/" t
                if (readable(t)) take(t, depth + 1)
                else print "l|:" t
            }
        }
        function readable(file,   line, read) {
            read = (getline line < file)
            close(file)
            return read >= 0
        }
        { take($0, 0) }
        ' | while IFS= read -r item; do
        case $item in
        F\|*) [ -f "${item#F|}" ] && printf '%s\n' "${item#F|}" ;;
        *) printf '%s\n' "$item" ;;
        esac
    done | awk '
        /^D\|/ { dir[++count] = substr($0, 3); next }
        /^l\|/ { libs[++n] = substr($0, 3); next }
        { print }
        END {
            # -l<name> and -l:<file>, looked for in the -L folders in order.
            for (i = 1; i <= n; ++i) {
                name = libs[i]
                for (j = 1; j <= count; ++j) {
                    if (dir[j] == "") continue
                    if (name ~ /^:/) { try[1] = dir[j] "/" substr(name, 2); tries = 1 }
                    else { try[1] = dir[j] "/lib" name ".so"; try[2] = dir[j] "/lib" name ".a"; tries = 2 }
                    found = ""
                    for (k = 1; k <= tries; ++k)
                        if ((getline probe < try[k]) >= 0) { close(try[k]); found = try[k]; break }
                    if (found != "") { print found; break }
                }
            }
        }' | sort -u | tr '\n' '\0' | xargs -0 -r realpath -m --
}

# The refusals for the files named in lines "LINKED|path", from the
# classified list on the same input.
refusals() {
    awk -F'|' -v target="$target" '
        $1 == "X" { pattern[++patterns] = substr($0, 3); next }
        $1 == "T" || $1 == "O" || $1 == "E" { test[$3] = $2; next }
        $1 == "Q" { testobj[$3] = $2 "|" $4; mixed[$2] = $4; next }
        $1 == "L" { library[$3] = $2; next }
        $1 != "LINKED" { next }
        $2 in test { printf "%s links %s, a library built from test sources that only tests may link (%s)\n", target, test[$2], $2; next }
        $2 in testobj {
            split(testobj[$2], q, "|")
            if (q[1] == target) printf "%s is built from test sources (%s, from %s)\n", target, $2, q[2]
            else printf "%s links %s, which is built from test sources (%s, from %s)\n", target, q[1], $2, q[2]
            next
        }
        $2 in library && library[$2] in mixed {
            printf "%s links %s, which is built from test sources (%s)\n", target, library[$2], mixed[library[$2]]
            next
        }
        $2 ~ /\/CMakeFiles\/[^\/]*\.dir\// && $2 ~ /\.o(bj)?$/ {
            # An object of the build that no list names (made after the
            # list was written): its own path tells.
            own = $2
            sub(/.*\/CMakeFiles\/[^\/]*\.dir\//, "", own)
            while (own ~ /^\.\//) own = substr(own, 3)
            while (own ~ /^__\//) own = substr(own, 4)
            for (i = 1; i <= patterns; ++i)
                if (own ~ pattern[i]) {
                    printf "%s links an object built from test sources (%s)\n", target, $2
                    break
                }
        }'
}

# What the files named on the input (a line each) define, as
# "nm -A --defined-only" writes it. Each file's symbols are kept beside the
# list, read again only where the file changed (its size or time): a
# program's link reads those of the objects built since the last one, not
# the hundreds of megabytes of every object again. A file whose symbols
# could not be kept is read each time.
defined() {
    cache=$(dirname -- "$list")/symbols
    mkdir -p "$cache"
    tr '\n' '\0' | xargs -0 -r stat -c '%n|%s|%y' >"$scratch/stamps" 2>/dev/null
    # "C|<kept file>" for a file kept as it is, "S|<file>|<size>|<time>" for
    # one to read. A kept file is named after the path of the file it keeps.
    awk -F'|' -v cache="$cache" '
        BEGIN {
            while ((getline line < (cache "/index")) > 0) {
                split(line, f, "|"); stamp[f[1]] = f[2] "|" f[3]
            }
        }
        {
            kept = $1; gsub(/\//, "%", kept)
            if (($1 in stamp) && stamp[$1] == $2 "|" $3 && (getline line < (cache "/" kept)) >= 0) {
                close(cache "/" kept)
                print "C|" kept
            } else
                print "S|" $0
        }' "$scratch/stamps" >"$scratch/plan"
    awk -F'|' '$1 == "C" { print $2 }' "$scratch/plan" | (cd "$cache" && tr '\n' '\0' | xargs -0 -r cat --)
    awk -F'|' '$1 == "S" { print $2 }' "$scratch/plan" >"$scratch/stale"
    [ -s "$scratch/stale" ] || return 0
    # The files read now, once, a kept copy of each made on the way; the
    # copies are renamed into place, and the index (which another
    # program's check may write at the same time, of the same objects)
    # written whole and renamed, once they are all there.
    fresh=$(mktemp -d "$cache/fresh.XXXXXXXX") || fresh=""
    tr '\n' '\0' <"$scratch/stale" | xargs -0 -r nm -A --defined-only 2>/dev/null |
        awk -v fresh="$fresh" -v stale="$scratch/stale" '
            BEGIN {
                while ((getline file < stale) > 0) {
                    read[file] = 1
                    if (fresh != "") { kept = file; gsub(/\//, "%", kept); printf "" >(fresh "/" kept); close(fresh "/" kept) }
                }
            }
            {
                print
                if (fresh == "") next
                file = $1; sub(/:[0-9a-fA-F]*$/, "", file)
                if (!(file in read)) sub(/:[^:\/]*$/, "", file)
                kept = file; gsub(/\//, "%", kept)
                if (fresh "/" kept != out) { if (out != "") close(out); out = fresh "/" kept }
                print >>out
            }'
    [ -n "$fresh" ] || return 0
    if (cd "$fresh" && find . -maxdepth 1 -type f -name '*%*' -print0 | xargs -0 -r mv -f -t ..); then
        awk -F'|' '$1 == "S" { print $2 "|" $3 "|" $4 }' "$scratch/plan" |
            cat "$cache/index" - 2>/dev/null |
            awk -F'|' '{ entry[$1] = $0 } END { for (f in entry) print entry[f] }' >"$fresh/index"
        mv -f -- "$fresh/index" "$cache/index"
    fi
    rm -rf -- "$fresh"
}

# The list, classified, its paths resolved as the command's are.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refuse-test-links.XXXXXXXX") || exit 1
trap 'rm -rf -- "$scratch"' EXIT
resolved_list() {
    classified >"$scratch/classified"
    grep '^X|' "$scratch/classified"
    grep -v '^[XS]|' "$scratch/classified" >"$scratch/files"
    cut -d'|' -f3 "$scratch/files" | tr '\n' '\0' | xargs -0 -r realpath -m -- >"$scratch/paths"
    awk -F'|' -v OFS='|' -v paths="$scratch/paths" '{ getline path < paths; $3 = path; print }' \
        "$scratch/files"
}

case $mode in
link)
    refused=$({ resolved_list
                named "$@" | sed 's/^/LINKED|/'; } | refusals)
    if [ -n "$refused" ]; then
        printf '%s\n' "$refused" >&2
        exit 1
    fi
    rm -rf -- "$scratch"
    trap - EXIT
    exec "$@"
    ;;
holds)
    program=$(realpath -m -- "$1")
    if [ ! -f "$program" ]; then
        echo "$target: $program was not made" >&2
        exit 1
    fi
    lines=$(resolved_list)
    # The build's own shared libraries' folders: a library the program
    # needs is looked for there after its run paths, so that one it finds
    # only through LD_LIBRARY_PATH or the loader's cache is read as well.
    own_dirs=$(printf '%s\n' "$lines" |
        awk -F'|' '($1 == "L" || $1 == "T") && $3 ~ /\.so(\.[0-9]+)*$/ { sub(/\/[^\/]*$/, "", $3); print $3 }' |
        sort -u)
    # The program and the shared libraries of the build it loads, however
    # deep: each library it needs, found in its run paths.
    held=$program
    queue=$program
    while [ -n "$queue" ]; do
        next=""
        for file in $queue; do
            paths=$(readelf -d "$file" 2>/dev/null |
                sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' | tr ':' '\n')
            for needed in $(readelf -d "$file" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
                for dir in $paths $own_dirs; do
                    dir=$(printf '%s' "$dir" | sed "s|\\\$ORIGIN|$(dirname "$file")|")
                    [ -f "$dir/$needed" ] || continue
                    found=$(realpath -m -- "$dir/$needed")
                    case "
$held
" in *"
$found
"*) ;; *)
                        held="$held
$found"
                        next="$next $found" ;;
                    esac
                    break
                done
            done
        done
        queue=$next
    done
    # A shared library of the build built from test sources is refused by
    # its name; then every symbol the program and its libraries define.
    refused=$({ printf '%s\n' "$lines"
                printf '%s\n' "$held" | sed 's/^/LINKED|/'; } | refusals)
    # What a file stripped of its symbol table holds cannot be told apart:
    # the program, or a library of the build it loads, without one.
    if [ -z "$refused" ]; then
        own_files=$(printf '%s\n' "$lines" | awk -F'|' '$1 == "L" || $1 == "T" { print $3 }')
        for file in $held; do
            if [ "$file" != "$program" ] && ! printf '%s\n' "$own_files" | grep -qxF -- "$file"; then
                continue
            fi
            if ! readelf -S -W "$file" 2>/dev/null | grep -q ' \.symtab '; then
                refused="$refused$target cannot be checked: $file has no symbol table (stripped as it was linked), so the code it holds cannot be read; strip a copy once the build has checked it
"
            fi
        done
        refused=${refused%
}
    fi
    if [ -z "$refused" ]; then
        # "owner|file" for each file of the kind that is there.
        files_of() {
            printf '%s\n' "$lines" | awk -F'|' -v kinds="$1" 'index(kinds, $1) { print $2 "|" $3 }' |
                sort -u -t'|' -k2,2 | while IFS='|' read -r owner file; do
                    [ -f "$file" ] && printf '%s|%s\n' "$owner" "$file"
                done
        }
        # "owner|file|type|name" for each symbol the files define.
        symbols() {
            cat >"$scratch/owners"
            cut -d'|' -f2- "$scratch/owners" | defined |
                awk -v owners="$scratch/owners" '
                    BEGIN { while ((getline line < owners) > 0) {
                                at = index(line, "|"); owner[substr(line, at + 1)] = substr(line, 1, at - 1) } }
                    NF >= 3 {
                        file = $1; sub(/:[0-9a-fA-F]*$/, "", file)
                        archive = file; sub(/:[^:\/]*$/, "", archive)
                        who = (file in owner) ? owner[file] : owner[archive]
                        print who "|" file "|" $(NF-1) "|" $NF }'
        }
        refused=$({ files_of OQ | symbols | sed 's/^/TEST|/'
                    files_of P | symbols | sed 's/^/PRODUCT|/'
                    for file in $held; do
                        { nm --defined-only "$file" 2>/dev/null || true
                          nm -D --defined-only "$file" 2>/dev/null || true; } |
                            awk -v f="$file" '{ if (NF >= 3) print "HELD|" f "|" $(NF-1) "|" $NF }'
                    done
                  } | awk -F'|' -v target="$target" -v program="$program" '
            # The types of a definition nm writes: global strong ones, and
            # the others (weak: an inline function or template any unit may
            # emit, a seam; local: a hidden weak one becomes local once
            # linked).
            function strong(type) { return type ~ /^[ABCDGRST]$/ }
            function counted(type) { return type ~ /^[ABCDGRSTVWbcdgrstuvwi]$/ }
            $1 == "TEST" && counted($4) {
                if (!($5 in test)) test[$5] = $3 " (" $2 ")"
                if (strong($4)) test_strong[$5] = 1
                next
            }
            $1 == "PRODUCT" && counted($4) {
                product[$5] = 1
                if (strong($4)) product_strong[$5] = 1
                next
            }
            $1 == "HELD" && counted($3) && !(($2 "|" $4) in seen) {
                seen[$2 "|" $4] = 1
                name = $4
                if (!(name in test)) next
                if (name in product && !(strong($3) && (name in test_strong) && !(name in product_strong)))
                    next
                # A global strong definition first: a function or object
                # of the tests own, rather than an instance of a template.
                line = ($2 == program ? "." : $2) "|" name "|" test[name]
                if (strong($3)) first[++firsts] = line
                else rest[++rests] = line
            }
            END {
                for (i = 1; i <= firsts && i <= 20; ++i) print first[i]
                for (i = 1; i <= rests && firsts + i <= 20; ++i) print rest[i]
                if (firsts + rests > 20) printf "-|(%d symbols more)|\n", firsts + rests - 20
            }' |
            while IFS='|' read -r file name from; do
                if [ "$file" = "-" ]; then
                    printf '  %s\n' "$name"
                elif [ "$file" = "." ]; then
                    printf '  %s, defined by %s\n' "$(printf '%s\n' "$name" | c++filt)" "$from"
                else
                    printf '  %s in %s, defined by %s\n' "$(printf '%s\n' "$name" | c++filt)" \
                        "$file" "$from"
                fi
            done)
        if [ -n "$refused" ]; then
            refused="$target holds code built from test sources, which only tests may link: symbols that only test code defines
$refused"
        fi
    fi
    if [ -n "$refused" ]; then
        printf '%s\n' "$refused" >&2
        # Nobody runs it, and the next build links and checks it again.
        rm -f -- "$program"
        exit 1
    fi
    ;;
*)
    echo "refuse-test-links.sh: unknown mode $mode" >&2
    exit 1
    ;;
esac
