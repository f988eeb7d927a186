#!/usr/bin/python3
"""Exports end to end, spoken by a WebSocket client that is not ours (python3-websockets),
on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL. The server starts on a
temporary home with the demo data; its export program is the test's stand-in
(tests/support/fake_export_program.py), which writes its files and their row as the real
one does. The demo administrator

- starts an export of two structures; its row appears in IPI0.I_EXPORTS with its
  description, the program writes the file into exports/, and curl downloads it from the
  exports FTP server; the program's command line names no database;
- deletes it: the files and the row are gone;
- is refused a malformed Params, and, once the program is taken out of kem3.ini, an
  export at all, with no row written.

Usage: e2e_exports.py <zuvo-server executable>
"""
import asyncio
import json
import os
import re
import subprocess
import sys
import time

import websockets

from e2e_common import Client, check, run_on_both_engines

PASSWORD = "demo-pw-25"
HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "..", "support", "fake_export_program.py")


def zuvo_list(ids):
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(ids)], [1, 2]],
            "items": [[i, None] for i in ids]}


def ftp_port(home):
    with open(os.path.join(home, "kem3.ini"), encoding="utf-8") as f:
        return int(re.search(r"ExportsFtpPort=(\d+)", f.read()).group(1))


def remove_program(home):
    path = os.path.join(home, "kem3.ini")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(re.sub(r"(?m)^Program=.*\n", "", text))


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.71", "e2e-exports")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            user = login["items"][3]
            ids = [int(r[0]) for r in db.rows("SELECT I_ZUVO FROM IPI0.I_ZUVO ORDER BY I_ZUVO")[:2]]
            await a.result("startExport", zuvo_list(ids), [True, False, True, 2])
            rows = db.rows("SELECT EXPORT_ID, USER_ID, NAME FROM IPI0.I_EXPORTS")
            check(len(rows) == 1 and int(rows[0][1]) == user and
                  re.fullmatch(r"Экспорт данных \[глобальная НСИ, данные КЕМ ЗУВО\] от \d\d\.\d\d\.\d{4} "
                               r"\(сооружений 2\)", rows[0][2]),
                  "%s: the export is registered for its user: %r" % (engine, rows))
            export_id = int(rows[0][0])
            for _ in range(300):
                done = db.rows("SELECT FILENAME, FILECOUNT FROM IPI0.I_EXPORTS WHERE FILECOUNT > 0")
                if done:
                    break
                time.sleep(0.1)
            check(done and int(done[0][1]) == 2, "%s: the export program stored its files: %r" % (engine, done))
            name = done[0][0]
            local = os.path.join(home, "exports", name + ".mdb")
            check(os.path.exists(local) and os.path.exists(os.path.join(home, "exports", name + "_part2.mdb")),
                  "%s: the files are in exports/" % engine)

            got = subprocess.run(["curl", "-s", "--max-time", "30",
                                  "ftp://127.0.0.1:%d/%s.mdb" % (ftp_port(home), name)],
                                 check=True, capture_output=True).stdout
            with open(local, "rb") as f:
                check(got == f.read(), "%s: the export downloads by FTP" % engine)
            given = json.loads(got)
            check(given["database_given"] and given["engine"] == engine and
                  "/zuvolist=%d,%d" % tuple(ids) in given["argv"] and
                  not any("connstr" in x or PASSWORD in x for x in given["argv"]),
                  "%s: the program got its database by its environment, not its command line: %r"
                  % (engine, given["argv"]))

            bad = await a.call("startExport", zuvo_list(ids), [True, True, True])
            check("error" in bad and bad["error"]["message"].startswith("Неверные параметры экспорта"),
                  "%s: Params of three elements are refused: %r" % (engine, bad))

            await a.result("deleteExport", export_id)
            check(not os.path.exists(local) and not os.listdir(os.path.join(home, "exports")),
                  "%s: deleteExport removes the files" % engine)
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_EXPORTS") == [("0",)], "%s: and the row" % engine)

            remove_program(home)
            refused = await a.call("startExport", zuvo_list(ids), [True, True, True, 0])
            check("error" in refused and "Программа экспорта данных не задана" in refused["error"]["message"],
                  "%s: without a program the export is refused: %r" % (engine, refused))
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_EXPORTS") == [("0",)],
                  "%s: and no row is written" % engine)
            check(await a.result("UserID") == user, "%s: the session goes on serving" % engine)
    return scenario


def main():
    server = sys.argv[1]
    run_on_both_engines(server, PASSWORD, "exports", scenario_on, "exports end to end",
                        settings="\n[Exports]\nProgram=%s\n" % os.path.abspath(PROGRAM))


if __name__ == "__main__":
    main()
