#!/usr/bin/python3
"""A stand-in for the export program: called as the server calls it, it writes its
result files where /filename says (the first one holds what it was given, as JSON)
and stores their name and number in the row of its export, on the database its
environment names (ZUVO_EXPORT_ENGINE, ZUVO_EXPORT_DATABASE). With /nsimain it writes a
second part."""
import json
import os
import sqlite3
import subprocess
import sys

args = {}
flags = []
for a in sys.argv[1:]:
    if "=" in a:
        k, v = a.split("=", 1)
        args[k] = v
    else:
        flags.append(a)
export_id = int(args["/id"])
base = args["/filename"]
engine = os.environ.get("ZUVO_EXPORT_ENGINE", "")
database = os.environ.get("ZUVO_EXPORT_DATABASE", "")
files = [base + ".mdb"]
if "/nsimain" in flags:
    files.append(base + "_part2.mdb")
with open(files[0], "w") as f:
    json.dump({"argv": sys.argv[1:], "engine": engine, "database_given": bool(database)}, f)
for extra in files[1:]:
    with open(extra, "w") as f:
        f.write("part\n")
name = os.path.basename(base)
if engine == "SQLite":
    con = sqlite3.connect(os.path.join(database, "IPI0.sqlite"), timeout=30)
    con.execute("UPDATE I_EXPORTS SET FILENAME = ?, FILECOUNT = ? WHERE EXPORT_ID = ?", (name, len(files), export_id))
    con.commit()
    con.close()
elif engine == "PostgreSQL":
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database, "-c",
                    "UPDATE IPI0.I_EXPORTS SET FILENAME = '%s', FILECOUNT = %d WHERE EXPORT_ID = %d"
                    % (name, len(files), export_id)], check=True, capture_output=True)
else:
    sys.exit("no database given")
