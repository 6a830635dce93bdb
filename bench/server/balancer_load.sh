#!/usr/bin/env bash
# Load and kill runs of the back end on PostgreSQL behind HAProxy (not part of the test command;
# its short form, 50 clients and one kill, is BalancerTest in the postgres suite).
#
#   bash bench/server/balancer_load.sh [BUILD_DIR] [CLIENTS] [CORES_PER_INSTANCE]
#
# Starts a throw-away PostgreSQL cluster, then runs BalancerTest twice with CLIENTS clients
# (default 1000; each signs in, then renews, lists its machines and asks for a price, 8 rounds):
# once against one instance pinned to CORES cores (default 4, taskset), once against three
# pinned instances with one of them killed (SIGKILL) 1.5 s into the load and restarted after.
# Each run prints a "balancer:" line with sign-ins, requests per second and p50/p99 latencies,
# and checks that every answered price request is in the database and no token renews twice.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
clients=${2:-1000}
cores=${3:-4}
state=$(mktemp -d)
trap 'tests/postgres/cluster.sh stop "$state"; rm -rf "$state"' EXIT
tests/postgres/cluster.sh start "$state"
for instances in 1 3; do
  kill=$([ "$instances" -eq 3 ] && echo 1 || echo 0)
  PV_TEST_POSTGRES="$state/url" PV_BALANCER_CLIENTS="$clients" PV_BALANCER_INSTANCES="$instances" \
    PV_BALANCER_PIN="$cores" PV_BALANCER_KILL="$kill" \
    "$build/tests/server/server_tests" --gtest_filter='BalancerTest.*' | grep -E '^balancer:|OK|FAILED|Failure' || true
done
