#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 cluster for the test suite on a Unix socket in
# $ZUVO_PG_DIR and prints the connection string to use. The cluster belongs to its
# checkout: without ZUVO_PG_DIR/ZUVO_PG_PORT the folder (/tmp/zuvo-pg-<hash>) and the
# port (56000-56999) are derived from the checkout's path, so that two checkouts on one
# machine (two developers' trees, CI's clone) never share databases or a port.
#
# The connection string printed is the cluster's superuser, for the tests' own work
# (making and dropping databases). The cluster also gets the server's role zuvo_server
# (scripts/lib/pg_server_role.sql): the tests' databases belong to it and every server
# and server object of the tests logs in with it, as a deployed server does.
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
ROOT=$(cd "$(dirname "$0")/.." && pwd -P)
HASH=$(printf '%s' "$ROOT" | sha256sum | cut -c1-8)
DIR=${ZUVO_PG_DIR:-/tmp/zuvo-pg-$HASH}
PORT=${ZUVO_PG_PORT:-$((56000 + 0x$HASH % 1000))}
RUNAS=()
if [ "$(id -u)" = 0 ]; then RUNAS=(runuser -u postgres --); fi
if [ ! -f "$DIR/data/PG_VERSION" ]; then
  mkdir -p "$DIR"
  [ "$(id -u)" = 0 ] && chown postgres: "$DIR"
  "${RUNAS[@]}" "$PGBIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
fi
if ! "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" status >/dev/null 2>&1; then
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w \
    -o "-p $PORT -k $DIR -c listen_addresses='' -c fsync=off -c max_connections=300" start >/dev/null
fi
psql -X -q -1 -v ON_ERROR_STOP=1 -d "host=$DIR port=$PORT user=postgres dbname=postgres" \
  -f "$ROOT/scripts/lib/pg_server_role.sql" >/dev/null
echo "host=$DIR port=$PORT user=postgres dbname=postgres"
