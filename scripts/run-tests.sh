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

# The tests of both builds, on every core (scripts/run-suite.sh).
exec bash scripts/run-suite.sh
