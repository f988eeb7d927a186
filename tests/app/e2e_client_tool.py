#!/usr/bin/python3
"""zuvo-client as README shows it and as a client author uses it to get workbooks, run
against a server on a temporary home with the demo data (SQLite, and PostgreSQL when
ZUVO_TEST_PG names a cluster):

- every quick-tour command of README, with README's port replaced by the test server's,
  names the server with --url and succeeds (the login answers status 2);
- a client given an address where nothing listens says that nothing answers there;
- --workbooks DIR "Перечень" IDS builds the document (RequestDocument) and writes its
  sheet as a workbook named after it, which python3-xlrd opens with the card numbers and
  places of the structures as the database holds them, and LibreOffice converts;
- the record set a client saved from ThreadResult, given with --record-set, becomes the
  same workbook without a server;
- an id without a current version, and a document the server does not know, are refused
  in the system's words.

Usage: e2e_client_tool.py <zuvo-server executable> <zuvo-client executable>
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, free_port, run_on_both_engines, structure_array

PASSWORD = "demo-pw-tour"
SERVER, CLIENT = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "..", "..", "README.md")
STRUCTURE_ROW = re.compile(r"^\d+ $")


def client(*args, password=PASSWORD, cwd=None):
    env = dict(os.environ, ZUVO_PASSWORD=password)
    return subprocess.run([CLIENT] + list(args), env=env, capture_output=True, text=True, timeout=300, cwd=cwd)


def readme_tour_commands():
    """The client commands of README's quick tour, as argument lists."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    tour = text[text.index("## Quick tour"):]
    tour = tour[:tour.index("\n## ", 5)]
    commands = [shlex.split(line.strip()) for line in tour.splitlines()
                if line.strip().startswith("build/src/app/zuvo-client")]
    check(len(commands) >= 3, "README's quick tour shows the client (%d commands)" % len(commands))
    return commands


def cell(sheet, r, c):
    v = sheet.cell_value(r, c)
    return str(int(v)) if isinstance(v, float) and v == int(v) else v


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        port = int(re.search(r":(\d+)/", url).group(1))

        for command in readme_tour_commands():
            check("--url" in command, "%s: README's command names the server: %s" % (engine, " ".join(command)))
            args = [a.replace(":211/", ":%d/" % port) for a in command[1:]]
            done = client(*args, cwd=home)
            check(done.returncode == 0, "%s: %s runs: %s" % (engine, " ".join(command[1:3]), done.stderr))
            if "--workbooks" in command:
                check(done.stdout.strip().endswith(".xls"), "%s: it writes a workbook: %s" % (engine, done.stdout))
            else:
                check(re.search(r"^\s*2,?$", done.stdout, re.M) is not None,
                      "%s: the login answers status 2" % engine)

        nobody = "ws://127.0.0.1:%d/" % free_port()
        done = client("--url", nobody, "--user", "admin", "UserID")
        check(done.returncode == 1 and done.stderr.startswith("По адресу %s сервер приложений не отвечает (" % nobody),
              "%s: nothing answers at an address where nothing listens: %r" % (engine, done.stderr))

        rows = db.rows("SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT FROM IPI0.I_ZUVO Z, IPI0.I_GDP G "
                       "WHERE G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND Z.DATE_KD = '9999-12-31' "
                       "ORDER BY Z.I_ZUVO")[:3]
        check(len(rows) == 3, "%s: three current bridges" % engine)
        ids = [str(r[0]) for r in rows]
        folder = tempfile.mkdtemp(prefix="tool-", dir=home)
        done = client("--url", url, "--user", "admin", "--workbooks", folder, "Перечень", *ids)
        check(done.returncode == 0, "%s: --workbooks builds Перечень: %s" % (engine, done.stderr))
        books = done.stdout.splitlines()
        check(len(books) == 1 and os.path.dirname(books[0]) == os.path.realpath(folder) and
              books[0].endswith(".xls"), "%s: one workbook, named after its sheet: %s" % (engine, books))
        sheet = xlrd.open_workbook(books[0]).sheet_by_index(0)
        listed = sorted((cell(sheet, r, 3), cell(sheet, r, 4)) for r in range(sheet.nrows)
                        if STRUCTURE_ROW.match(str(cell(sheet, r, 1))))
        expected = sorted((str(n), "%s, пк%s," % (km, pkt)) for _, n, km, pkt in rows)
        check([(n, p[:len(e)]) for (n, p), (_, e) in zip(listed, expected)] == expected,
              "%s: the sheet lists the structures' card numbers and places: %s / %s" % (engine, listed, expected))
        office = subprocess.run(["sh", "-c", "command -v soffice || command -v libreoffice"], capture_output=True,
                                text=True).stdout.strip()
        if office:
            out = tempfile.mkdtemp(prefix="lo-", dir=home)
            subprocess.run([office, "-env:UserInstallation=file://" + os.path.join(out, "profile"), "--headless",
                            "--convert-to", "csv", "--outdir", out, books[0]], check=True, capture_output=True,
                           timeout=180)
            with open(os.path.join(out, os.path.basename(books[0])[:-4] + ".csv"), encoding="utf-8",
                      errors="replace") as f:
                converted = f.read()
            check(all(n in converted for _, n, _, _ in rows), "%s: LibreOffice converts the workbook" % engine)
        else:
            print("skipped: LibreOffice is not installed")

        # A record set the client read itself becomes the same workbook, offline.
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            check((await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-tool"))["items"][0] == 2,
                  "%s: the administrator is admitted" % engine)
            keys = [as_bytes(await a.result("GetSQLValue", "SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND "
                                             "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE" % i)) for i in ids]
            await a.result("RequestDocument", "Перечень", structure_array(list(zip(map(int, ids), keys))), 0)
            while await a.result("ThreadProgress") != -9999:
                pass
            saved = os.path.join(home, "result.bin")
            with open(saved, "wb") as f:
                f.write(as_bytes(await a.result("ThreadResult")))
        again = tempfile.mkdtemp(prefix="offline-", dir=home)
        done = client("--workbooks", again, "--record-set", saved)
        check(done.returncode == 0 and len(done.stdout.splitlines()) == 1, "%s: --record-set: %s" % (engine, done.stderr))
        with open(books[0], "rb") as f, open(done.stdout.strip(), "rb") as g:
            check(f.read() == g.read(), "%s: the saved record set gives the same workbook" % engine)

        done = client("--url", url, "--user", "admin", "--workbooks", folder, "Перечень", "999999999")
        check(done.returncode == 1 and "У сооружения 999999999 нет текущей версии" in done.stderr,
              "%s: an id without a current version is refused: %r" % (engine, done.stderr))
        done = client("--url", url, "--user", "admin", "--workbooks", folder, "Нет такого документа", ids[0])
        check(done.returncode == 1 and "Неизвестный документ" in done.stderr,
              "%s: an unknown document is refused: %r" % (engine, done.stderr))
        done = client("--workbooks", folder, "--record-set", README)
        check(done.returncode == 1 and done.stderr.startswith("В наборе записей нет листов"),
              "%s: a file that is no record set is refused: %r" % (engine, done.stderr))
    return scenario


def main():
    run_on_both_engines(SERVER, PASSWORD, "client-tool", scenario_on, "zuvo-client end to end")


if __name__ == "__main__":
    main()
