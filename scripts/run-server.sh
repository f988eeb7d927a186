#!/usr/bin/env bash
# Installs what is needed, builds, and starts the application server on its embedded
# SQLite database. Everything the server keeps lives in one data folder (default
# ./data under the repository, or the first argument): kem3.ini (the settings, created
# on first start), the debug log zuvo-debug.txt, DATA/ (the database files),
# exports/ (served by FTP on port 1200) and UPROFILES/.
#
#   bash scripts/run-server.sh [DATA_FOLDER] [zuvo-server options...]
#
# Stop it with Ctrl+C (or SIGTERM): the settings are saved as when the window closes.
# `kill -USR1 <pid>` writes the online users to DATA_FOLDER/kzusrlst.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
DATA_DIR=${1:-${ZUVO_DATA_DIR:-./data}}
[ $# -gt 0 ] && shift

bash scripts/install-deps.sh
bash scripts/build.sh

mkdir -p "$DATA_DIR"
DATA_DIR=$(cd "$DATA_DIR" && pwd)
if [ ! -f "$DATA_DIR/kem3.ini" ]; then
  umask 077  # the settings may come to hold a database password
  cat > "$DATA_DIR/kem3.ini" <<INI
[Database]
Engine=SQLite

[Connection]
ExportsFtpPort=1200

[DebugLog]
Operate=Да
FileName=$DATA_DIR/zuvo-debug.txt
MaxLines=1000
INI
  echo "Created $DATA_DIR/kem3.ini"
fi

if [ ! -f "$DATA_DIR/zuvorecord.ini" ]; then
  # Local mode: the server logs users in against its own users table (the demo
  # administrator "admin" with the password Connection/Password of kem3.ini).
  (umask 077; printf '[ZuvoRecord]\nZuvoRecord=1\n' > "$DATA_DIR/zuvorecord.ini")
  echo "Created $DATA_DIR/zuvorecord.ini (local mode)"
fi

echo "Starting zuvo-server with the data folder $DATA_DIR"
exec "${ZUVO_BUILD_DIR:-build}/src/app/zuvo-server" --home "$DATA_DIR" "$@"
