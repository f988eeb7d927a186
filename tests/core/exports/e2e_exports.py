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
  export at all, with no row written;
- limits ([Limits] MaxUserExports, MaxExports): with export programs that run until the
  test lets them end, a viewer who starts twenty exports at once gets two, the others
  are refused in the system's words with no row written; another user gets the
  server's last place and is refused the next; once the programs have ended, the
  places are free again.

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

from e2e_common import Client, check, family_wanted, password_hash, run_on_both_engines, temp_dir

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


# The limits of the limits scenario, and the folder whose file "release" lets its
# export programs end.
USER_EXPORTS = 2
SERVER_EXPORTS = 3
PER_USER = ("Экспорт не запущен: выполняющихся экспортов пользователя 2, одновременно допустимо не более 2. "
            "Повторите попытку после их завершения")
PER_SERVER = ("Экспорт не запущен: выполняющихся экспортов на сервере 3, одновременно допустимо не более 3. "
              "Повторите попытку позже")
GATE = temp_dir("zuvo-e2e-exports-gate-")


def slow_program():
    """An export program that runs until the gate's file "release" appears (a minute at
    most), then ends without writing anything."""
    path = os.path.join(GATE, "slow_export.sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho $$ >> %s/started\nn=0\nwhile [ ! -e %s/release ] && [ $n -lt 600 ]; do "
                "sleep 0.1; n=$((n+1)); done\n" % (GATE, GATE))
    os.chmod(path, 0o755)
    return path


def running_programs():
    try:
        with open(os.path.join(GATE, "started")) as f:
            pids = [int(p) for p in f.read().split()]
    except FileNotFoundError:
        return 0
    return sum(1 for p in pids if os.path.exists("/proc/%d" % p) and
               open("/proc/%d/stat" % p).read().split(")")[-1].split()[0] != "Z")


def limits_on(db, engine):
    async def scenario(url, home):
        db.home = home
        if os.path.exists(os.path.join(GATE, "release")):
            os.remove(os.path.join(GATE, "release"))
        async with websockets.connect(url, max_size=None) as ws, websockets.connect(url, max_size=None) as vws:
            a = Client(ws)
            await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.72", "e2e-exports-admin")
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                                         "KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (5, '%s', 'viewer', 10, 10, "
                                         "1, 0, 'viewer', 0, 0)" % password_hash("viewer-pw-5"))
            v = Client(vws)
            login = await v.result("ConnectAs", "viewer", "viewer-pw-5", "10.20.30.73", "e2e-exports-viewer")
            check(login["items"][0] == 2 and login["items"][2] == 10, "%s: a viewer is admitted" % engine)
            ids = [int(r[0]) for r in db.rows("SELECT I_ZUVO FROM IPI0.I_ZUVO ORDER BY I_ZUVO")[:1]]

            # Twenty at once from the viewer: two places.
            answers = [await v.call("startExport", zuvo_list(ids), [False, False, True, 0]) for _ in range(20)]
            started = [x for x in answers if "result" in x]
            refused = [x["error"]["message"] for x in answers if "error" in x]
            check(len(started) == USER_EXPORTS and len(refused) == 20 - USER_EXPORTS and
                  all(m == PER_USER for m in refused),
                  "%s: of twenty exports the viewer gets %d, the others are refused in the system's words: %s"
                  % (engine, USER_EXPORTS, sorted(set(refused))))
            rows = lambda user: int(db.rows("SELECT COUNT(*) FROM IPI0.I_EXPORTS WHERE USER_ID = %d" % user)[0][0])
            check(rows(5) == USER_EXPORTS, "%s: a refused export writes no row" % engine)
            # The server's places: the administrator gets the last one.
            await a.result("startExport", zuvo_list(ids), [False, False, True, 0])
            e = await a.call("startExport", zuvo_list(ids), [False, False, True, 0])
            check("error" in e and e["error"]["message"] == PER_SERVER,
                  "%s: past the server's limit the next export is refused: %s" % (engine, e))
            for _ in range(100):
                if running_programs() == SERVER_EXPORTS:
                    break
                await asyncio.sleep(0.1)
            check(running_programs() == SERVER_EXPORTS, "%s: %d export programs run" % (engine, SERVER_EXPORTS))
            # The programs end: their places are free again.
            open(os.path.join(GATE, "release"), "w").close()
            for _ in range(100):
                if running_programs() == 0:
                    break
                await asyncio.sleep(0.1)
            check(running_programs() == 0, "%s: the programs have ended" % engine)
            await asyncio.sleep(0.5)
            again = await v.call("startExport", zuvo_list(ids), [False, False, True, 0])
            check("result" in again, "%s: then the viewer starts an export again: %s" % (engine, again))
            check(await v.result("UserID") == 5, "%s: the session goes on serving" % engine)
    return scenario


def main():
    server = sys.argv[1]
    if family_wanted("files"):
        run_on_both_engines(server, PASSWORD, "exports", scenario_on, "exports end to end",
                            settings="\n[Exports]\nProgram=%s\n" % os.path.abspath(PROGRAM))
    if family_wanted("limits"):
        run_on_both_engines(server, PASSWORD, "exports-limits", limits_on, "exports: their limits",
                            settings="\n[Exports]\nProgram=%s\n[Limits]\nMaxUserExports=%d\nMaxExports=%d\n"
                                     % (slow_program(), USER_EXPORTS, SERVER_EXPORTS))


if __name__ == "__main__":
    main()
