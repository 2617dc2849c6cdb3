#!/usr/bin/env bash
# Runs every test headless through CTest on the two builds
# scripts/run-tests.sh makes, as it made them: the sanitizer build
# (build-test) and the build scripts/run.sh makes (build). Arguments go to
# each CTest run (-R <pattern> runs some of the cases). Fails when either
# run fails; each ends with CTest's own summary.
#   bash scripts/run-suite.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
# The cores this process may run on (nproc counts those taskset leaves it).
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/testsupport/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each case is a process of its own, and most spend more of their time
# waiting (starting, on the disk, on a timer, on the sanitizers' leak check
# at their end) than computing: several to a core keep the cores busy. On
# two cores the sanitizer build's cases took 608 s two at a time, 228 s
# four and 178 s eight at a time.
tests=$((jobs * 4))
failed=0
echo "== The sanitizer build (build-test) =="
(cd build-test && ctest --output-on-failure -j"$tests" --timeout 300 "$@") || failed=1
echo "== The build scripts/run.sh makes (build) =="
(cd build && ctest --output-on-failure -j"$tests" --timeout 300 "$@") || failed=1
exit "$failed"
