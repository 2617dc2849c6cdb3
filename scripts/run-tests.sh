#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration (with address and
# undefined-behaviour sanitizers, warnings as errors) and runs every test
# headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# The compiler cache, when the machine keeps one, serves a clone in any
# folder: paths inside the clone are hashed relative to it, and the folder
# the compiler runs in is left out.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DBREVALTO_SANITIZE=ON -DBREVALTO_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/testsupport/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-test
ctest --output-on-failure -j"$jobs" --timeout 300
