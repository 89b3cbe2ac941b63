#!/usr/bin/env bash
# Builds the benchmarks with the program as it ships (RelWithDebInfo, as scripts/setup.sh builds it) and
# runs them, then times one simulated day through varnel-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BENCH=ON -DVARNEL_TESTS=OFF >/dev/null
./build-bench/bench/varnel_bench
echo "varnel-sim bench/day.sim:"
/usr/bin/time -o build-bench/day.time -f "%U %S %e %M" ./build-bench/src/varnel-sim bench/day.sim | tail -n 3
read -r user sys wall resident < build-bench/day.time
awk -v user="$user" -v sys="$sys" -v wall="$wall" -v resident="$resident" 'BEGIN {
  cpu = user + sys
  printf "  %.2f s CPU (%.2f s wall, %d KiB max resident): ratio %.2f× of the 0.5 s goal\n", cpu, wall, resident, cpu / 0.5
}'
echo "varnel-sim bench/learning-walk.sim:"
/usr/bin/time -f "  %e s wall, %M KiB max resident" ./build-bench/src/varnel-sim bench/learning-walk.sim | grep "Learn range"
# One learn estimate, as the learn window asks for it once a walk ends: the whole script's CPU time (its
# walk takes a few milliseconds) and the desk-hours the estimate replayed.
estimate() {
  /usr/bin/time -o build-bench/estimate.time -f "%U %S" ./build-bench/src/varnel-sim "$2" > build-bench/estimate.out
  read -r user sys < build-bench/estimate.time
  awk -v label="$1" -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" '/^= estimate/ { hours = $9 }
    END { printf "one learn estimate (%s): %.2f s CPU, %.0f desk-hours\n", label, cpu, hours }' build-bench/estimate.out
}
head -n -1 tests/scenarios/learn-estimate.sim > build-bench/estimate-phones.sim
{ head -n -1 bench/learning-walk.sim; echo "learn estimate suggested"; } > build-bench/estimate-three.sim
estimate "2 phones, 3 readings/s each" build-bench/estimate-phones.sim
estimate "3 devices advertising 10 times/s" build-bench/estimate-three.sim
echo "varnel on an idle desktop, against bare Qt programs in the same run:"
./build-bench/bench/varnel_tray_bench 60 2>/dev/null
echo "varnel in a crowded room, against the bare Qt tray program fed the same signals in the same run:"
./build-bench/bench/varnel_crowd_bench 180 2>/dev/null
