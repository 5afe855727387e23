#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds kivrolink and the soak driver and runs the fault soak.
#   tools/soak/fault_soak.sh [RUNS] [SERIES]
#
# The PC allows about 0.95 s for a whole block of 68 bytes, each one echoed by
# the device; on a heavily loaded machine every round trip waits for the
# scheduler and that limit passes without any fault. The soak is about the
# fault handling, so both processes run with real-time scheduling when the
# system allows it (they sleep in poll nearly all the time).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-240}
series=${2:-1}
build=${KIVRO_BUILD:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target kivrolink kivro_fault_soak >/dev/null
priority=()
if command -v chrt >/dev/null && chrt -f 5 true 2>/dev/null; then
  priority=(chrt -f 5)
  echo "scheduling: real-time (chrt -f 5)"
else
  echo "scheduling: normal (no real-time scheduling allowed; a loaded machine can drop the link without a fault)"
fi
exec "${priority[@]}" "$build/tools/soak/kivro_fault_soak" --program "$build/src/app/kivrolink" --runs "$runs" --series "$series"
