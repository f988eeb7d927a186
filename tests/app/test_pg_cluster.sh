#!/usr/bin/env bash
# The PostgreSQL cluster scripts/pg-test-cluster.sh makes (and run-server-pg.sh uses for
# the server): reached by its socket alone, the socket and its folder its owner's
# alone, every connection authenticated by the operating system as the roles the map
# names; another local user gets no connection, as no role. A cluster of its own, in a
# temporary folder on a free port, stopped at the end. Skipped (77) without
# PostgreSQL 15.
#
#   test_pg_cluster.sh <repository root>
set -euo pipefail
ROOT=$1
PGBIN=/usr/lib/postgresql/15/bin
if [ ! -x "$PGBIN/initdb" ] || ! command -v psql >/dev/null; then
  echo "skipped: no PostgreSQL 15"
  exit 77
fi
fail=0
expect() {  # expect WHAT ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: [$2], not [$3]"; fail=1; fi
}
DIR=$(mktemp -d /tmp/zuvo-pg-access-XXXXXX)
chmod 0755 "$DIR"  # as mkdir makes a folder
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
RUNAS=()
[ "$(id -u)" = 0 ] && RUNAS=(runuser -u postgres --)
cleanup() {
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap cleanup EXIT

# A cluster made as the scripts made it before: every local user trusted, a socket open
# to all. The script brings it to its own rules.
if [ "$(id -u)" = 0 ]; then chown postgres: "$DIR"; fi
"${RUNAS[@]}" "$PGBIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w \
  -o "-p $PORT -k $DIR -c listen_addresses='' -c unix_socket_permissions=0777" start >/dev/null

for run in "an older cluster" "a cluster of its own"; do
  conn=$(ZUVO_PG_DIR=$DIR ZUVO_PG_PORT=$PORT bash "$ROOT/scripts/pg-test-cluster.sh")
  expect "$run: the superuser's connection string" "$conn" "host=$DIR port=$PORT user=postgres dbname=postgres"
  expect "$run: the socket is its owner's alone" "$(stat -c %a "$DIR/.s.PGSQL.$PORT")" "700"
  expect "$run: and its folder" "$(stat -c %a "$DIR")" "700"
  hba=$(psql -X -tA -d "$conn" -c "SELECT string_agg(type || ' ' || auth_method, ',' ORDER BY line_number) FROM pg_hba_file_rules")
  expect "$run: every connection is authenticated by the system" "$hba" "local peer"
  psql -X -q -d "$conn" -c "DO \$\$ BEGIN CREATE ROLE zuvo_client LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END \$\$"
  for role in postgres zuvo_server zuvo_client; do
    got=$(psql -X -tA -d "host=$DIR port=$PORT user=$role dbname=postgres" -c "SELECT current_user")
    expect "$run: the script's user reaches the cluster as $role" "$got" "$role"
  done
  if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    for role in postgres zuvo_server; do
      out=$(runuser -u nobody -- psql -X -tA -d "host=$DIR port=$PORT user=$role dbname=postgres" \
        -c "SELECT 'in'" 2>&1 || true)
      expect "$run: another local user does not get in as $role ($out)" "$([ "$out" = in ] && echo in || echo out)" \
        "out"
    done
  fi
done
exit $fail
