#!/usr/bin/env bash
# Runs the whole suite (scripts/run-suite.sh: both builds' CTest, as .ci/run
# runs it) several times over on two cores that busy loops share with it, as
# on CI's two cores or a machine doing other work: a test that holds the
# machine's speed rather than the program's rule fails here. Prints each
# run's failed cases, build by build, and at the end how many runs passed.
#
#   bash scripts/busy-suite.sh [-n runs] [-c cores] [-l loops] [-t seconds]
#                              [-- ctest arguments]
#
# runs: 5 unless given; cores: the cores, as taskset takes them (0,1);
# loops: busy loops per core (1); seconds: the longest a run's busy loops
# spin (3600), after which each ends by itself. The loops end with their run,
# and on Ctrl-C or any ending signal, as does the run. CTest arguments after
# "--" go to each CTest run (-R <pattern> runs some of the cases). The builds
# are those scripts/run-tests.sh made, as they stand: run that first. Each
# run's whole output is kept in build-test/busy-suite/<run>.log (or in the
# folder BUSY_SUITE_LOGS names).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
cores=0,1
loops=1
limit=3600
while [ $# -gt 0 ]; do
    case $1 in
    -n) runs=$2; shift 2 ;;
    -c) cores=$2; shift 2 ;;
    -l) loops=$2; shift 2 ;;
    -t) limit=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [-n runs] [-c cores] [-l loops] [-t seconds] [-- ctest arguments]" >&2
       exit 2 ;;
    esac
done
logs=${BUSY_SUITE_LOGS:-$PWD/build-test/busy-suite}

for build in build-test build; do
    if [ ! -f "$build/CTestTestfile.cmake" ]; then
        echo "no $build: make both builds first (bash scripts/run-tests.sh)" >&2
        exit 2
    fi
done
# The number of cores the list names, as taskset reads it.
count=$(taskset -c "$cores" nproc)
mkdir -p "$logs"

busy=()
suite=""
stop() {
    if [ -n "$suite" ]; then
        # The run is a process group of its own (setsid below): CTest and
        # every case it started.
        kill -TERM -- "-$suite" 2>/dev/null || true
        wait "$suite" 2>/dev/null || true
        suite=""
    fi
    if [ ${#busy[@]} -gt 0 ]; then
        kill "${busy[@]}" 2>/dev/null || true
        wait "${busy[@]}" 2>/dev/null || true
        busy=()
    fi
}
trap stop EXIT
trap 'stop; echo "busy-suite: stopped" >&2; exit 130' INT
trap 'stop; echo "busy-suite: stopped" >&2; exit 143' TERM HUP

# The cases each build's CTest listed as failed in a run's log, one line
# each: "<build>: <case> (<how>)".
failures() {
    awk '
        /^== .*\(build-test\) ==$/ { build = "build-test" }
        /^== .*\(build\) ==$/ { build = "build" }
        /^The following tests FAILED:/ { listing = 1; next }
        listing && /^[ \t]+[0-9]+ - / {
            sub(/^[ \t]+[0-9]+ - /, "")
            print "  " build ": " $0
            next
        }
        { listing = 0 }
    ' "$1"
}

passed=0
failed=0
for run in $(seq 1 "$runs"); do
    for ((i = 0; i < count * loops; ++i)); do
        # shellcheck disable=SC2016 # the loop's own shell expands it
        taskset -c "$cores" bash -c 'end=$((SECONDS + $1)); while ((SECONDS < end)); do :; done' \
            busy "$limit" &
        busy+=("$!")
    done
    log="$logs/$run.log"
    start=$SECONDS
    setsid taskset -c "$cores" bash scripts/run-suite.sh "$@" >"$log" 2>&1 &
    suite=$!
    status=0
    wait "$suite" || status=$?
    suite=""
    stop
    took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        echo "run $run: passed in ${took} s"
    else
        failed=$((failed + 1))
        echo "run $run: failed in ${took} s ($log)"
        listed=$(failures "$log")
        if [ -n "$listed" ]; then
            echo "$listed"
        else
            echo "  no case listed as failed: see the log"
        fi
    fi
done
echo "busy-suite: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
