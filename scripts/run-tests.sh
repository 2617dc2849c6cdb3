#!/usr/bin/env bash
# Installs the dependencies and runs every test headless on two builds: the
# test configuration (address and undefined-behaviour sanitizers, warnings as
# errors) and the build scripts/run.sh makes (optimised, as a school runs
# it; scripts/user-build.sh). Fails when either fails; each ends with CTest's
# own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# The compiler cache, when the machine keeps one, serves a clone in any
# folder: paths inside the clone are hashed relative to it, and the folder
# the compiler runs in is left out.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
source scripts/generator.sh
# shellcheck disable=SC2046
cmake -S . -B build-test $(brevalto_generator build-test) -DCMAKE_BUILD_TYPE=Debug \
    -DBREVALTO_SANITIZE=ON -DBREVALTO_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
# The benchmarks are built, as a check that they still compile, in the
# test build only.
BREVALTO_BENCHMARKS=OFF bash scripts/user-build.sh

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
(cd build-test && ctest --output-on-failure -j"$tests" --timeout 300) || failed=1
echo "== The build scripts/run.sh makes (build) =="
(cd build && ctest --output-on-failure -j"$tests" --timeout 300) || failed=1
exit "$failed"
