#!/usr/bin/env bash
# The command lines of scripts/run-server.sh and scripts/run-server-pg.sh as README
# shows them: the first argument is the data folder unless it is an option, so that
# "--port N" reaches the server; a new data folder's kem3.ini fixes no port, so that a
# second server on the machine can be given its own; the administrator's password is a
# random one of the folder's own; git ignores the data folders.
#
#   test_run_scripts.sh <repository root>
set -euo pipefail
cd "$1"
. scripts/lib/data_folder.sh
fail=0
expect() {  # expect WHAT ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: [$2], not [$3]"; fail=1; fi
}

unset ZUVO_DATA_DIR
zuvo_parse_arguments ./data --port 2111 --exports-port 1201
expect "options alone keep the default folder" "$DATA_DIR|${SERVER_ARGS[*]}" "./data|--port 2111 --exports-port 1201"
zuvo_parse_arguments ./data /srv/zuvo --show
expect "a folder first, then the options" "$DATA_DIR|${SERVER_ARGS[*]}" "/srv/zuvo|--show"
zuvo_parse_arguments ./data-pg
expect "nothing: the default folder and no options" "$DATA_DIR|${#SERVER_ARGS[@]}" "./data-pg|0"
ZUVO_DATA_DIR=/var/zuvo zuvo_parse_arguments ./data -p 5
expect "ZUVO_DATA_DIR in place of the default" "$DATA_DIR|${SERVER_ARGS[*]}" "/var/zuvo|-p 5"

# Both scripts take their folder and options this way.
for script in scripts/run-server.sh scripts/run-server-pg.sh; do
  expect "$script parses its arguments with zuvo_parse_arguments" \
    "$(grep -c '^zuvo_parse_arguments ' "$script")" "1"
  expect "$script passes the options on" "$(grep -c '"${SERVER_ARGS\[@\]}"' "$script")" "1"
done

dir=$(mktemp -d)
zuvo_prepare_data_folder "$dir" "Engine=SQLite" > /dev/null
expect "a new kem3.ini fixes no exports FTP port" "$(grep -c 'ExportsFtpPort' "$dir/kem3.ini" || true)" "0"
expect "a new kem3.ini is the owner's alone" "$(stat -c %a "$dir/kem3.ini")" "600"
# The administrator's password is a random one of the folder's own, not the database's.
first=$(sed -n 's/^AdminPassword=//p' "$dir/kem3.ini")
expect "a new kem3.ini gives the administrator a password of 24 characters" "${#first}" "24"
expect "a new kem3.ini names no database password" "$(grep -c '^Password=' "$dir/kem3.ini" || true)" "0"
other=$(mktemp -d)
zuvo_prepare_data_folder "$other" "Engine=SQLite" > /dev/null
expect "another folder's administrator has another password" \
  "$([ "$(sed -n 's/^AdminPassword=//p' "$other/kem3.ini")" != "$first" ] && echo apart)" "apart"
rm -rf "$dir" "$other"

# The data folders the scripts make in the tree hold databases and passwords: git
# ignores both (outside a clone there is nothing to ignore).
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  for folder in data data-pg; do
    expect "git ignores $folder/" "$(git check-ignore --no-index -q "$folder/kem3.ini" && echo ignored)" "ignored"
  done
  expect "git ignores no script" "$(git check-ignore --no-index -q scripts/run-server.sh && echo ignored)" ""
fi
exit $fail
