#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything but the benchmarks with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (and the fuzz targets, so fuzz/run.sh uses the
# same build) in build-sanitize, then runs the whole test suite there. Any
# memory error, leak or undefined behaviour fails the test it happens in.
#   scripts/sanitize.sh [--configure]   (--configure: only set up the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
build=${KIVRO_SANITIZE_BUILD:-build-sanitize}
# -O1 and line tables only: the checks need no more, and the build is much
# quicker than with full debug information. KIVRO_WIDE_LOOP empty: the file
# analysis's wide loops in their baseline build only, so that the suite here
# tests the code a processor without AVX2 runs, while ./test.sh tests the one
# this processor picks.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DKIVRO_WIDE_LOOP=" -DKIVRO_FUZZ=ON \
  -DKIVRO_BUILD_BENCH=OFF >/dev/null
[ "${1:-}" = "--configure" ] && exit 0
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The build without the GUI compiles the programs once more with the plain
# compiler; the first pass has checked it, and a second costs minutes.
scripts/ctest-all.sh "$build" 600 -E '^build_without_gui$'
