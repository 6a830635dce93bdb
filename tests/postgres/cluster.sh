#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the server suite on PostgreSQL.
#   cluster.sh start STATE_DIR   initdb into a temp folder, start on a free port of 127.0.0.1,
#                                write STATE_DIR/url (the server's --database) and STATE_DIR/cluster
#   cluster.sh stop STATE_DIR    stop it and remove its folder
#   cluster.sh halt STATE_DIR    stop it (its connections end), keeping its folder and port
#   cluster.sh resume STATE_DIR  start a halted cluster again on the same port
# PostgreSQL refuses to run as root: as root the cluster runs as the unprivileged user
# partsview-test, made here when it is missing.
set -euo pipefail

action=${1:?start, stop, halt or resume}
state=${2:?state folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "cluster.sh: PostgreSQL's initdb not found (apt-get install postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u partsview-test -- "$@"; else "$@"; fi
}

# Started with the same options each time: on loopback, its socket in its own folder.
run_cluster() {
  local dir=$1 port=$2
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
}

case "$action" in
start)
  mkdir -p "$state"
  if [ -f "$state/cluster" ]; then "$0" stop "$state" || true; fi
  if [ "$(id -u)" -eq 0 ] && ! id -u partsview-test >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin partsview-test
  fi
  dir=$(mktemp -d /tmp/partsview-postgres.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then chown partsview-test "$dir"; fi
  chmod 700 "$dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  # Trust on loopback and the socket in its own folder: a test cluster that lives for one run.
  as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  run_cluster "$dir" "$port"
  echo "$dir" >"$state/cluster"
  echo "postgresql://postgres@127.0.0.1:$port/postgres" >"$state/url"
  echo "cluster.sh: PostgreSQL on 127.0.0.1:$port ($dir)"
  ;;
stop)
  [ -f "$state/cluster" ] || exit 0
  dir=$(cat "$state/cluster")
  as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir" "$state/cluster" "$state/url"
  ;;
halt)
  dir=$(cat "$state/cluster")
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  dir=$(cat "$state/cluster")
  port=$(sed -E 's|.*:([0-9]+)/.*|\1|' "$state/url")
  run_cluster "$dir" "$port"
  ;;
*)
  echo "cluster.sh: start, stop, halt or resume" >&2
  exit 2
  ;;
esac
