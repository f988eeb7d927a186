#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 cluster for the test suite on a Unix socket in
# $ZUVO_PG_DIR and prints the connection string to use. The cluster belongs to its
# checkout: without ZUVO_PG_DIR/ZUVO_PG_PORT the folder (/tmp/zuvo-pg-<hash>) and the
# port (56000-56999) are derived from the checkout's path, so that two checkouts on one
# machine (two developers' trees, CI's clone) never share databases or a port.
#
# The cluster is reached by its socket alone (no TCP), and only by the user who runs
# this script and the cluster's own user: the socket and its folder are theirs alone
# (mode 0700; root, who runs the cluster as postgres, reaches them as root does), and
# every connection is authenticated by the operating system (peer), each of those
# users as the roles the map names (pg_ident.conf): the superuser postgres, the
# server's zuvo_server and the clients' zuvo_client. No other local user gets in, with
# or without a password. A cluster an older version of this script made (every local
# user trusted, a socket open to all) is brought to this at its next run.
#
# The connection string printed is the cluster's superuser, for the tests' own work
# (making and dropping databases). The cluster also gets the server's role zuvo_server
# and the roles of the clients' texts, zuvo_client_sql and the administrator's
# zuvo_admin_sql (scripts/lib/pg_server_role.sql): the
# tests' databases belong to zuvo_server and every server and server object of the
# tests logs in with it, as a deployed server does.
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
ROOT=$(cd "$(dirname "$0")/.." && pwd -P)
HASH=$(printf '%s' "$ROOT" | sha256sum | cut -c1-8)
DIR=${ZUVO_PG_DIR:-/tmp/zuvo-pg-$HASH}
PORT=${ZUVO_PG_PORT:-$((56000 + 0x$HASH % 1000))}
RUNAS=()
CALLER=$(id -un)
OWNER=$CALLER
if [ "$(id -u)" = 0 ]; then RUNAS=(runuser -u postgres --); OWNER=postgres; fi
OPTIONS="-p $PORT -k $DIR -c listen_addresses='' -c unix_socket_permissions=0700 -c fsync=off -c max_connections=300"
if [ ! -f "$DIR/data/PG_VERSION" ]; then
  mkdir -p "$DIR"
  [ "$(id -u)" = 0 ] && chown postgres: "$DIR"
  "${RUNAS[@]}" "$PGBIN/initdb" -D "$DIR/data" -U postgres --auth-local=peer --auth-host=reject -E UTF8 \
    --locale=C.UTF-8 >/dev/null
fi
chmod 0700 "$DIR"
# Who may connect, and as which roles: written at every run.
{
  echo "# Written by scripts/pg-test-cluster.sh: the socket only, each user as the map says."
  echo "local all all peer map=zuvo"
} | "${RUNAS[@]}" tee "$DIR/data/pg_hba.conf" >/dev/null
{
  echo "# Written by scripts/pg-test-cluster.sh: MAP SYSTEM-USER DATABASE-ROLE."
  for user in $(printf '%s\n' "$CALLER" "$OWNER" | sort -u); do
    for role in postgres zuvo_server zuvo_client; do
      echo "zuvo $user $role"
    done
  done
} | "${RUNAS[@]}" tee "$DIR/data/pg_ident.conf" >/dev/null
ADMIN="host=$DIR port=$PORT user=postgres dbname=postgres"
if ! "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" status >/dev/null 2>&1; then
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w -o "$OPTIONS" start >/dev/null
else
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" reload >/dev/null
  # A cluster started with a socket open to all is started again with its own.
  if [ "$(psql -X -tA -d "$ADMIN" -c 'SHOW unix_socket_permissions' 2>/dev/null)" != "0700" ]; then
    "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w -m fast -o "$OPTIONS" restart >/dev/null
  fi
fi
psql -X -q -1 -v ON_ERROR_STOP=1 -d "$ADMIN" -f "$ROOT/scripts/lib/pg_server_role.sql" >/dev/null
echo "$ADMIN"
