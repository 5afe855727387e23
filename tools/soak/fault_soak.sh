#!/usr/bin/env bash
# Builds kivrolink and the soak driver and runs the fault soak.
#   tools/soak/fault_soak.sh [RUNS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-240}
seed=${2:-1}
build=${KIVRO_BUILD:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target kivrolink kivro_fault_soak >/dev/null
exec "$build/tools/soak/kivro_fault_soak" --program "$build/src/app/kivrolink" --runs "$runs" --seed "$seed"
