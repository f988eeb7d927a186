# The server's data folder, as scripts/run-server.sh and scripts/run-server-pg.sh
# prepare it. Source this file from the repository's root.

# zuvo_parse_arguments DEFAULT_FOLDER ARGUMENTS...
# Sets DATA_DIR and SERVER_ARGS from a script's command line "[DATA_FOLDER] [zuvo-server
# options...]": the first argument is the data folder unless it is an option (begins
# with "-"), so that "run-server.sh --port 2111" passes --port on to the server. Without
# a folder: $ZUVO_DATA_DIR, else DEFAULT_FOLDER.
zuvo_parse_arguments() {
  DATA_DIR=${ZUVO_DATA_DIR:-$1}
  shift
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    DATA_DIR=$1
    shift
  fi
  SERVER_ARGS=("$@")
}

# Creates the folder when it is missing and prints its absolute path.
zuvo_data_folder_path() {
  mkdir -p "$1"
  (cd "$1" && pwd)
}

# zuvo_prepare_data_folder DIR DATABASE_LINES
# Writes DIR/kem3.ini when it is missing, with DATABASE_LINES as its [Database]
# section, a password of its own for the administrator "admin" ([Users]
# AdminPassword: random, never printed; the server sets it when it prepares a database)
# and the debug log DIR/zuvo-debug.txt (the ports are the server's defaults: clients
# 211, exports FTP 1200; --port and --exports-port choose others); writes
# DIR/zuvorecord.ini when it is missing, for local mode (the server logs users in
# against its own users table). Both files are readable by their owner only: the
# settings hold passwords.
zuvo_prepare_data_folder() {
  local dir=$1 database=$2 admin_password
  if [ ! -f "$dir/kem3.ini" ]; then
    admin_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    (umask 077; cat > "$dir/kem3.ini" <<INI
[Database]
$database

[Users]
AdminPassword=$admin_password

[DebugLog]
Operate=Да
FileName=$dir/zuvo-debug.txt
MaxLines=1000
INI
    )
    echo "Created $dir/kem3.ini; the administrator admin's password is its [Users] AdminPassword"
  fi
  if [ ! -f "$dir/zuvorecord.ini" ]; then
    (umask 077; printf '[ZuvoRecord]\nZuvoRecord=1\n' > "$dir/zuvorecord.ini")
    echo "Created $dir/zuvorecord.ini (local mode)"
  fi
}
