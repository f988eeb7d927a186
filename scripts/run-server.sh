#!/usr/bin/env bash
# Installs what is needed, builds, and starts the application server on its embedded
# SQLite database. Everything the server keeps lives in one data folder (default
# ./data under the repository, or the first argument): kem3.ini (the settings, created
# on first start), the debug log zuvo-debug.txt, DATA/ (the database files),
# exports/ (served by FTP, port 1200 unless --exports-port says other) and UPROFILES/.
#
#   bash scripts/run-server.sh [DATA_FOLDER] [zuvo-server options...]
#   bash scripts/run-server.sh --port 2111 --exports-port 1201
#
# Stop it with Ctrl+C (or SIGTERM): the settings are saved as when the window closes.
# `kill -USR1 <pid>` writes the online users to DATA_FOLDER/kzusrlst.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/data_folder.sh
zuvo_parse_arguments ./data "$@"

bash scripts/install-deps.sh
bash scripts/build.sh

DATA_DIR=$(zuvo_data_folder_path "$DATA_DIR")
zuvo_prepare_data_folder "$DATA_DIR" "Engine=SQLite"

echo "Starting zuvo-server with the data folder $DATA_DIR"
exec "${ZUVO_BUILD_DIR:-build}/src/app/zuvo-server" --home "$DATA_DIR" "${SERVER_ARGS[@]}"
