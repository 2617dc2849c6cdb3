#!/usr/bin/env bash
# Configures and builds the build a school runs, in build/: what
# scripts/run.sh starts, and what scripts/run-tests.sh tests beside the
# sanitizer build. Its configuration is set here only, so that the program
# the tests pass on is the program that is run.
# bash scripts/user-build.sh [cmake --build arguments, e.g. --target brevalto]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# The layer check is left to the test build, which checks the same sources.
# BREVALTO_BENCHMARKS=OFF leaves the benchmark programs out (CI's test run,
# which builds them in the test build and runs none of them).
# Debug information is line tables alone (-g1): a stack trace of the
# school's build (functions, files, lines) needs no more, and the locations
# of the variables of optimised code (-g) take a fifth to a quarter of each
# unit's compile time. A developer who wants to see variables in the
# debugger uses the test build (scripts/run-tests.sh, build-test).
source scripts/generator.sh
# shellcheck disable=SC2046
cmake -S . -B build $(brevalto_generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVALTO_CHECK_LAYERS=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DBREVALTO_BENCHMARKS="${BREVALTO_BENCHMARKS:-ON}" >/dev/null
cmake --build build -j"$jobs" "$@"
