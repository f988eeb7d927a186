#!/usr/bin/python3
"""The first start of the server as README describes it, on each engine, driven by a
WebSocket client that is not ours (python3-websockets):

- SQLite with a kem3.ini that names no password at all (an older data folder; the run
  scripts now write [Users] AdminPassword): the demo administrator logs in with the
  built-in default README names for that case; after a clean stop kem3.ini still holds
  no password; with DATA/ deleted the next start makes the database again and the same
  login works;
- PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own): the server
  installs the schema, the demo data and the administrator in the empty database, and
  the administrator logs in over the wire;
- on both, a host name longer than its column (64 characters) does not stop a login:
  the session row keeps its first 64 characters.

Usage: e2e_first_start.py <zuvo-server executable>
"""
import asyncio
import os
import shutil
import sqlite3
import sys

import websockets

from e2e_common import (Client, check, engine_wanted, free_port, create_pg_database, psql, start_server, stop_server,
                        temp_dir)

DEFAULT_PASSWORD = "qem3lorbantu"  # README: the administrator's when kem3.ini names no password
LONG_HOST = "workstation-" + "ж" * 60 + ".example"  # 80 characters


def make_home(prefix, database_lines):
    home = temp_dir(prefix)
    with open(os.path.join(home, "zuvorecord.ini"), "w") as f:
        f.write("[ZuvoRecord]\nZuvoRecord=1\n")
    with open(os.path.join(home, "kem3.ini"), "w") as f:
        f.write("[Database]\n%s\n\n[Connection]\nExportsFtpPort=%d\n" % (database_lines, free_port()))
    return home


async def log_in(url, host):
    async with websockets.connect(url) as ws:
        c = Client(ws)
        login = await c.result("ConnectAs", "admin", DEFAULT_PASSWORD, "10.20.30.40", host)
        info = await c.result("RequestUserInfo", "", "", 0, "", "", 0, "", False)
        return login["items"], info["out"]["SessionId"]


def sqlite_host(home, session_id):
    con = sqlite3.connect("file:%s?mode=ro" % os.path.join(home, "DATA", "IPI0.sqlite"), uri=True, timeout=10)
    try:
        return con.execute("SELECT HOST_NAME FROM I_SESSIONS WHERE SESSION_ID = ?", (session_id,)).fetchone()[0]
    finally:
        con.close()


def first_start(server, home, engine):
    proc, port = start_server(server, home)
    try:
        url = "ws://127.0.0.1:%d/" % port
        items, _ = asyncio.run(log_in(url, "e2e-host"))
        check(items == [2, 10, 30, 1, -1], "%s: the demo administrator logs in with the default password: %s"
              % (engine, items))
        items, session = asyncio.run(log_in(url, LONG_HOST))
        check(items[0] == 2, "%s: a host name of %d characters does not stop the login" % (engine, len(LONG_HOST)))
    finally:
        out = stop_server(proc)
    return out, session


def sqlite_scenario(server):
    home = make_home("zuvo-e2e-first-", "Engine=SQLite")
    _, session = first_start(server, home, "SQLite")
    check(sqlite_host(home, session) == LONG_HOST[:64], "SQLite: the session row keeps 64 characters of the host")
    with open(os.path.join(home, "kem3.ini"), encoding="utf-8") as f:
        settings = f.read()
    check("Password=" not in settings, "a clean stop writes no password into kem3.ini")
    shutil.rmtree(os.path.join(home, "DATA"))
    first_start(server, home, "SQLite after DATA/ was deleted")
    shutil.rmtree(home)


def postgresql_scenario(server, server_conninfo):
    name = "zuvo_e2e_first_%d" % os.getpid()
    conninfo = create_pg_database(server_conninfo, name)
    try:
        home = make_home("zuvo-e2e-first-pg-", "Engine=PostgreSQL\nPgConnection=%s" % conninfo)
        out, session = first_start(server, home, "PostgreSQL")
        check("демонстрационными данными" in out, "PostgreSQL: the empty database was filled with the demo data")
        check(not os.path.exists(os.path.join(home, "DATA", "IPI0.sqlite")), "no embedded database was made")
        host = psql(conninfo, "SELECT HOST_NAME FROM IPI0.I_SESSIONS WHERE SESSION_ID = %d" % session)
        check(host == LONG_HOST[:64], "PostgreSQL: the session row keeps 64 characters of the host")
        # A second start finds the database prepared and leaves its rows alone.
        before = psql(conninfo, "SELECT COUNT(*) FROM IPI0.I_ZUVO")
        out, _ = first_start(server, home, "PostgreSQL, second start")
        check(psql(conninfo, "SELECT COUNT(*) FROM IPI0.I_ZUVO") == before, "the second start adds no demo rows")
        shutil.rmtree(home)
    finally:
        psql(server_conninfo, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)


def main():
    server = sys.argv[1]
    if engine_wanted("SQLite"):
        sqlite_scenario(server)
    pg = os.environ.get("ZUVO_TEST_PG", "")
    if not engine_wanted("PostgreSQL"):
        pass
    elif pg:
        postgresql_scenario(server, pg)
    else:
        print("skipped: PostgreSQL (ZUVO_TEST_PG is not set)")
    print("e2e_first_start: all checks passed")


if __name__ == "__main__":
    main()
