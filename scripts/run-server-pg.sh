#!/usr/bin/env bash
# Installs what is needed, builds, starts a local PostgreSQL 15 cluster (Unix socket
# only, in $ZUVO_PG_DIR, default /tmp/zuvo-server-pg, port $ZUVO_PG_PORT, default
# 55433) and starts the application server on it. The server prepares the empty
# database NRVK9476 (Database/Name) at its first start: the schema, the demo data and
# the administrator "admin" of the local mode, as it does with the embedded database.
#
# The server logs in as the role zuvo_server (scripts/lib/pg_server_role.sql), which
# owns the database and nothing more: no superuser, no access to the cluster's files or
# programs; clients' SQL texts run as the role zuvo_client_sql, the administrator's as
# zuvo_admin_sql (the only one of the two that writes the users). The database is made
# for zuvo_server; one that an older set-up filled as the superuser is handed over to
# it (scripts/lib/pg_hand_over_database.sql). Clients that open a connection of their
# own are given the role zuvo_client, which may only read. The cluster is reached by its
# socket alone, which only the user who runs this script (and the cluster's own user)
# reaches, authenticated by the operating system (scripts/pg-test-cluster.sh).
#
#   bash scripts/run-server-pg.sh [DATA_FOLDER] [zuvo-server options...]
#
# The data folder (default ./data-pg) holds kem3.ini, zuvorecord.ini, the debug log,
# exports/ and UPROFILES/; the database lives in the cluster. Stop the server with
# Ctrl+C; the cluster keeps running. Stop it with
#   /usr/lib/postgresql/15/bin/pg_ctl -D $ZUVO_PG_DIR/data stop
# as the user who started it; a cluster started by root runs as postgres, and pg_ctl
# refuses root: runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D ... stop.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/data_folder.sh
zuvo_parse_arguments ./data-pg "$@"

bash scripts/install-deps.sh
bash scripts/build.sh

export ZUVO_PG_DIR=${ZUVO_PG_DIR:-/tmp/zuvo-server-pg}
export ZUVO_PG_PORT=${ZUVO_PG_PORT:-55433}
ADMIN_CONN=$(bash scripts/pg-test-cluster.sh)    # "host=... port=... user=postgres dbname=postgres"
CONN="${ADMIN_CONN% user=*} user=zuvo_server"    # the server adds dbname=<Database/Name>
DB_NAME=NRVK9476
if [ -z "$(psql -X -tA -d "$ADMIN_CONN" -c "SELECT 1 FROM pg_database WHERE datname = '$DB_NAME'")" ]; then
  psql -X -q -d "$ADMIN_CONN" -c "CREATE DATABASE \"$DB_NAME\" OWNER zuvo_server"
  echo "Created the empty database $DB_NAME (owner zuvo_server)"
else
  psql -X -q -d "$ADMIN_CONN" -c "ALTER DATABASE \"$DB_NAME\" OWNER TO zuvo_server"
  psql -X -q -1 -v ON_ERROR_STOP=1 -d "${ADMIN_CONN% dbname=*} dbname=$DB_NAME" \
    -f scripts/lib/pg_hand_over_database.sql
fi

# The clients' role zuvo_client ([Database] ClientLogin: what RequestUserInfo hands a
# client that opens a connection of its own): a login with no rights of its own; the
# server lets it read the register, all but the users' table, at every start.
psql -X -q -d "$ADMIN_CONN" -c \
  "DO \$\$ BEGIN CREATE ROLE zuvo_client LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END \$\$"

DATA_DIR=$(zuvo_data_folder_path "$DATA_DIR")
zuvo_prepare_data_folder "$DATA_DIR" "Engine=PostgreSQL
PgConnection=$CONN
ClientLogin=zuvo_client
ClientPassword=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
CLIENT_PASSWORD=$(sed -n '/^ClientPassword=/{s///p;q}' "$DATA_DIR/kem3.ini")
if [ -n "$CLIENT_PASSWORD" ]; then
  psql -X -q -d "$ADMIN_CONN" -c "ALTER ROLE zuvo_client LOGIN PASSWORD '${CLIENT_PASSWORD//\'/\'\'}'"
fi
# A data folder of an older set-up logged in as the superuser: now as zuvo_server.
sed -i "s|^PgConnection=${ADMIN_CONN% dbname=*}\$|PgConnection=$CONN|" "$DATA_DIR/kem3.ini"

echo "Starting zuvo-server on PostgreSQL ($CONN dbname=$DB_NAME) with the data folder $DATA_DIR"
exec "${ZUVO_BUILD_DIR:-build}/src/app/zuvo-server" --home "$DATA_DIR" "${SERVER_ARGS[@]}"
