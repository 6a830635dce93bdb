#!/usr/bin/env bash
# Load and kill runs of the back end on PostgreSQL behind HAProxy (not part of the test command;
# its short form, 50 clients and one kill, is BalancerTest in the postgres suite).
#
#   bash bench/server/balancer_load.sh [BUILD_DIR] [CLIENTS] [CORES_PER_INSTANCE]
#
# Starts a throw-away PostgreSQL cluster, then runs BalancerTest three times with CLIENTS clients
# (default 1000; each signs in, then renews, lists its machines and asks for a price, 8 rounds):
# against one instance pinned to CORES cores (default 4, taskset), against three pinned
# instances, and against three with one of them killed (SIGKILL) 1.5 s into the load and
# restarted after. Each run prints "balancer:" lines (first sign-ins of all clients per second,
# requests per second, p50/p99 latencies, requests per instance) and checks that every answered
# price request is in the database and no token renews twice. Then DatabaseOutageTest (the
# database away for 5 s under two instances) prints its "outage:" line. The machine's load
# average (uptime) is printed before each run: the figures only compare on a quiet machine.
#
# The instances get cores 0 .. 3*CORES-1; the load generator (the test process and its 1,000
# clients), HAProxy and PostgreSQL share the cores above those, for one instance as for three, so
# the clients' TLS work never runs on an instance's cores and both runs see the same load.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
clients=${2:-1000}
cores=${3:-4}
state=$(mktemp -d)
trap 'tests/postgres/cluster.sh stop "$state"; rm -rf "$state"' EXIT
total=$(nproc --all)
rest=()
if ((total > 3 * cores)); then
  rest=(taskset -c "$((3 * cores))-$((total - 1))")
  echo "instances on cores 0-$((3 * cores - 1)); clients, HAProxy and PostgreSQL on $((3 * cores))-$((total - 1))"
else
  echo "only $total cores: the clients share the instances' cores"
fi
"${rest[@]}" tests/postgres/cluster.sh start "$state"
for run in "1 0" "3 0" "3 1"; do
  read -r instances kill <<<"$run"
  echo "load before the run: $(uptime)"
  PV_TEST_POSTGRES="$state/url" PV_BALANCER_CLIENTS="$clients" PV_BALANCER_INSTANCES="$instances" \
    PV_BALANCER_PIN="$cores" PV_BALANCER_KILL="$kill" \
    "${rest[@]}" "$build/tests/server/server_tests" --gtest_filter='BalancerTest.*' | grep -E '^balancer:|OK|FAILED|Failure|Expected|Which is' || true
done
echo "load before the run: $(uptime)"
PV_TEST_POSTGRES="$state/url" "${rest[@]}" "$build/tests/server/server_tests" --gtest_filter='DatabaseOutageTest.*' |
  grep -E '^outage:|OK|FAILED|Failure' || true
