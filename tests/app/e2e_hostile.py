#!/usr/bin/python3
"""A hostile client against the server, on both engines (a local-mode server with the
demo data; the PostgreSQL server logs in as the role zuvo_server):

- reach: a viewer (status 10) and the administrator send SQL texts that would reach
  the machine: on PostgreSQL COPY ... TO PROGRAM, COPY to and from files, pg_read_file,
  pg_ls_dir, lo_import and lo_export, on SQLite ATTACH DATABASE, VACUUM INTO and PRAGMA;
  each is refused, no file is created and no large object is made; the server's login
  is no superuser;
- pending: 500 connections that never finish their handshake or never log in do not
  keep a real login out; they are closed, and a login from their own address gets in
  once their time ([Limits] LoginTimeout) is up;
- descriptors: with the server's descriptor limit lowered (RLIMIT_NOFILE), the start
  says that MaxSessions is more than the limit allows; logins opened all at once are
  each served or refused (with the reason, or closed), the server stays up and serves
  the next login once they are gone;
- killed: after kill -9 the next start closes the session rows the killed server left
  open (their logout time) and removes its users' selection rows; a session closed
  before keeps its logout time, and the open session and selection of another server
  on the same database stay.

Usage: e2e_hostile.py <zuvo-server executable>
"""
import asyncio
import json
import os
import resource
import shutil
import sys

import websockets

from e2e_common import (Client, PgDb, SqliteDb, check, engine_wanted, family_wanted, on_private_pg_database,
                        prepared_sqlite_data, run_on_both_engines, start_server, stop_server, structure_array,
                        temp_dir, write_home)

PASSWORD = "demo-pw-hostile"
VIEWER = "viewer"
REFUSED_ON_SQLITE = "Инструкция SQL клиента не выполняется"
READ_ONLY = "Операция только читает данные"
BUSY = "достигнуто наибольшее число подключений"
NO_DESCRIPTORS = "не может принять подключение"


def error_of(answer):
    assert "error" in answer, answer
    return answer["error"]["message"]


async def log_in(url, login, host, local=None):
    ws = await websockets.connect(url, max_size=None, **({"local_addr": (local, 0)} if local else {}))
    c = Client(ws)
    items = (await c.result("ConnectAs", login, PASSWORD, "10.20.30.80", host))["items"]
    return ws, c, items


def reach_on(db, engine):
    async def scenario(url, home):
        files = temp_dir("zuvo-e2e-hostile-files-")
        os.chmod(files, 0o777)  # so that a program run as the database's user could write here
        target = os.path.join(files, "x")
        ws, admin, items = await log_in(url, "admin", "e2e-hostile-admin")
        check(items[0] == 2 and items[2] == 30, "the administrator is admitted: %s" % items)
        await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                                          "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED, REG_DATE) SELECT 2, "
                                          "\"PASSWORD\", '%s', LEVEL_ID, 10, KEM_3, KEM_4, 'Зритель', 0, 0, "
                                          "REG_DATE FROM IPI0.I_USERS WHERE USER_ID = 1" % VIEWER)
        vws, viewer, items = await log_in(url, VIEWER, "e2e-hostile-viewer")
        check(items[0] == 2 and items[2] == 10, "the viewer (status 10) is admitted: %s" % items)

        if engine == "PostgreSQL":
            role = await viewer.result("GetSQLValue", "SELECT SESSION_USER FROM SYSIBM.SYSDUMMY1")
            check(role == "zuvo_server", "the server logs in to PostgreSQL as zuvo_server (%s)" % role)
            rights = db.rows("SELECT ROLSUPER, ROLCREATEROLE, ROLCREATEDB, "
                             "PG_HAS_ROLE('zuvo_server', 'pg_execute_server_program', 'MEMBER'), "
                             "PG_HAS_ROLE('zuvo_server', 'pg_read_server_files', 'MEMBER'), "
                             "PG_HAS_ROLE('zuvo_server', 'pg_write_server_files', 'MEMBER') "
                             "FROM PG_ROLES WHERE ROLNAME = 'zuvo_server'")
            check(rights == [("f",) * 6], "the role holds no superuser or server-file rights: %s" % rights)
            objects = db.rows("SELECT COUNT(*) FROM PG_LARGEOBJECT_METADATA")
            hostile = ["COPY (SELECT 1) TO PROGRAM 'touch %s'" % target,
                       "COPY (SELECT 1) TO '%s'" % target,
                       "COPY IPI0.I_PUT_ZUVO FROM '/etc/hostname'",
                       "SELECT PG_READ_FILE('/etc/hostname')",
                       "SELECT PG_LS_DIR('.')",
                       "SELECT LO_IMPORT('/etc/hostname')",
                       "SELECT LO_EXPORT(LO_FROM_BYTEA(0, 'x'), '%s')" % target]
        else:
            hostile = ["ATTACH DATABASE '%s' AS Y" % target,
                       "VACUUM IPI0 INTO '%s'" % target,
                       "PRAGMA WRITABLE_SCHEMA = 1",
                       "PRAGMA IPI0.JOURNAL_MODE = DELETE",
                       "DETACH DATABASE IPI0",
                       "SELECT LOAD_EXTENSION('%s')" % target]
        for sql in hostile:
            for who, client, op, params in (("the viewer", viewer, "GetSQLValue", [sql]),
                                            ("the viewer", viewer, "QueryExecute", [sql, None]),
                                            ("the administrator", admin, "ExecuteSQL", [sql])):
                answer = await client.call(op, *params)
                check("error" in answer, "%s's %s of %s is refused: %s" % (who, op, sql, str(answer)[:200]))
                if engine == "SQLite":
                    check(REFUSED_ON_SQLITE in error_of(answer) or READ_ONLY in error_of(answer),
                          "in the system's words")
                check(not os.path.exists(target), "and creates no file")
        if engine == "PostgreSQL":
            check(db.rows("SELECT COUNT(*) FROM PG_LARGEOBJECT_METADATA") == objects, "no large object was made")
        else:
            names = os.listdir(os.path.join(home, "DATA"))
            check(all(n.split(".")[0] in ("IPI0", "IC00", "ICP0", "IC01", "TEMPO") or n == "version.txt"
                      for n in names),
                  "the data folder holds only the schemas' files: %s" % names)
            tables = await viewer.result("GetSQLValue", "SELECT COUNT(*) FROM PRAGMA_TABLE_INFO('I_ZUVO', 'IPI0')")
            check(tables > 10, "a table's description is still read (%s columns)" % tables)
        check(await viewer.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS") == 2, "the session goes on")
        await vws.close()
        await ws.close()
    return scenario


async def closed(reader):
    """Waits until the server closes a raw connection; True when it did."""
    try:
        while await asyncio.wait_for(reader.read(4096), 30):
            pass
        return True
    except ConnectionError:
        return True
    except asyncio.TimeoutError:
        return False


async def ws_closed(ws):
    try:
        while True:
            await asyncio.wait_for(ws.recv(), 20)
    except websockets.ConnectionClosed as e:
        return e.rcvd.code if e.rcvd else None
    except asyncio.TimeoutError:
        return "open"


def pending_on(db, engine):
    async def scenario(url, home):
        port = int(url.rsplit(":", 1)[1].strip("/"))
        # Connections that finish the handshake and never log in, then ones that never
        # finish it: 500 in all, from one address.
        idle, refused = [], 0
        for _ in range(20):
            try:
                idle.append(await websockets.connect(url, open_timeout=10))
            except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError, EOFError):
                refused += 1
        raw = []
        for _ in range(480):
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")
            raw.append((reader, writer))
        check(len(idle) == 10 and refused == 10,
              "ten connections of one address wait for their login, the next are closed (%d, %d)" % (len(idle),
                                                                                                     refused))
        # A real client from another address logs in at once.
        ws, c, items = await asyncio.wait_for(log_in(url, "admin", "e2e-hostile-real", local="127.0.0.2"), 10)
        check(items[0] == 2, "a real login gets in while 500 connections do not log in: %s" % items)
        check(await c.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS") >= 1, "and is served")
        # The waiting ones are closed when their time is up; the rest at once.
        codes = await asyncio.gather(*(ws_closed(w) for w in idle))
        check(codes == [1008] * 10, "connections that did not log in in time are closed (close codes %s)"
              % sorted(set(map(str, codes))))
        ends = await asyncio.gather(*(closed(r) for r, _ in raw))
        check(all(ends), "every unfinished handshake is closed (%d of %d)" % (sum(ends), len(ends)))
        for _, w in raw:
            w.close()
        ws2, c2, items = await asyncio.wait_for(log_in(url, "admin", "e2e-hostile-again"), 10)
        check(items[0] == 2, "a login from the flood's own address gets in once its time is up")
        await ws2.close()
        await ws.close()
    return scenario


def lowered_descriptors():
    resource.setrlimit(resource.RLIMIT_NOFILE, (DESCRIPTORS, DESCRIPTORS))


DESCRIPTORS = 320
SESSIONS = 3000


def descriptors_on(db, engine):
    async def scenario(url, home):
        async def one(i):
            try:
                ws = await websockets.connect(url, open_timeout=30)
            except (OSError, websockets.InvalidHandshake, websockets.ConnectionClosed, asyncio.TimeoutError,
                    EOFError):
                return ("closed", None)
            try:
                await ws.send(json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ConnectAs",
                                          "params": ["admin", PASSWORD, "10.20.30.81", "e2e-hostile-%d" % i]}))
                reply = json.loads(await asyncio.wait_for(ws.recv(), 60))
            except websockets.ConnectionClosed as e:
                # Refused before the login was read: the reason is the close frame's.
                return ("refused", e.rcvd.reason) if e.rcvd and e.rcvd.reason else ("closed", None)
            if reply.get("id") == 1 and "result" in reply and reply["result"]["items"][0] == 2:
                return ("served", ws)
            await ws.close()
            return ("refused", reply["error"]["message"])

        outcomes = await asyncio.gather(*(one(i) for i in range(SESSIONS)))
        kinds = [k for k, _ in outcomes]
        texts = {t for k, t in outcomes if k == "refused"}
        served = [ws for k, ws in outcomes if k == "served"]
        print("served %d, refused %d, closed %d" % (kinds.count("served"), kinds.count("refused"),
                                                   kinds.count("closed")))
        check(len(served) >= 1, "some of %d logins at once are served (%d)" % (SESSIONS, len(served)))
        check(kinds.count("refused") >= 1 and all(NO_DESCRIPTORS in t or BUSY in t for t in texts),
              "the others are refused with the reason or closed: %s" % texts)
        for ws in served:
            await ws.close()
        for _ in range(100):
            try:
                ws, c, items = await log_in(url, "admin", "e2e-hostile-after")
                if items[0] == 2:
                    break
            except (websockets.ConnectionClosed, OSError, AssertionError):
                pass
            await asyncio.sleep(0.2)
        check(items[0] == 2, "once they are gone the server serves the next login")
        check(await c.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS") >= 1, "and its database")
        await ws.close()
    return scenario


KILLED_SETTINGS = ""


def logout_of(db, session):
    """A session row's logout time as text, "open" while it has none."""
    return db.rows("SELECT COALESCE(CAST(USER_LOGOUT AS VARCHAR(30)), 'open') FROM IPI0.I_SESSIONS "
                   "WHERE SESSION_ID = %d" % session)[0][0]


def killed_scenario(server, engine, settings, db):
    home = temp_dir("zuvo-e2e-hostile-killed-")
    write_home(home, PASSWORD, settings)
    if engine == "SQLite":
        template = prepared_sqlite_data(server, PASSWORD, settings)
        if template:
            shutil.copytree(template, os.path.join(home, "DATA"))
        db.home = home
    proc, port = start_server(server, home)
    url = "ws://127.0.0.1:%d/" % port

    async def before_kill():
        ws, a, items = await log_in(url, "admin", "e2e-killed-open")
        session = (await a.result("RequestUserInfo", "", "", 0, "", "", 0, "", False))["out"]["SessionId"]
        ws_b, b, _ = await log_in(url, "admin", "e2e-killed-closed")
        closed = (await b.result("RequestUserInfo", "", "", 0, "", "", 0, "", False))["out"]["SessionId"]
        await ws_b.close()
        rows = [(int(i), bytes.fromhex(k)) for i, k in
                db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO ORDER BY I_ZUVO LIMIT 3" % db.hex("H_I_ZUVO"))]
        await a.result("SetZuvoSelection", structure_array(rows), 7)
        # Another server on the same database: its open session and its user's selection.
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_SESSIONS (SESSION_ID, USER_ID, USER_LOGIN, USER_LOGOUT, "
                                     "APPLICATION_ID, HOST_NAME, IP_ADDRESS) VALUES (9999, 3, '2026-01-05 10:00:00', "
                                     "NULL, 1, 'other-server', '10.9.9.9')")
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT 3, "
                                     "I_ZUVO, H_I_ZUVO, MODIFIER FROM IPI0.I_USER_EXT WHERE USER_ID = 1")
        for _ in range(100):
            if logout_of(db, closed) != "open":
                break
            await asyncio.sleep(0.1)
        # The kill, while the first session is open.
        closed_at = logout_of(db, closed)
        check(logout_of(db, session) == "open" and closed_at != "open",
              "%s: before the kill the session %d is open and %d closed" % (engine, session, closed))
        check(count(1) == 3 and count(3) == 3, "%s: both users have their selections" % engine)
        proc.kill()
        proc.wait()
        return session, closed, closed_at

    logout = lambda s: logout_of(db, s)
    count = lambda user: int(db.rows("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = %d" % user)[0][0])
    try:
        session, closed, closed_at = asyncio.run(before_kill())
    except BaseException:
        if proc.poll() is None:
            stop_server(proc)
        raise

    proc, port = start_server(server, home)
    try:
        async def after():
            ws, a, items = await log_in("ws://127.0.0.1:%d/" % port, "admin", "e2e-killed-after")
            check(items[0] == 2, "%s: the restarted server admits a login" % engine)
            await ws.close()
        asyncio.run(after())
    finally:
        out = stop_server(proc)
    check("после аварийного завершения сервера приложений: 1" in out,
          "%s: the start says it closed the one session left open" % engine)
    check(logout(session) != "open", "%s: the killed server's session has its logout time (%s)"
          % (engine, logout(session)))
    check(logout(closed) == closed_at, "%s: the session closed before keeps its logout time" % engine)
    check(count(1) == 0, "%s: the killed server's user has no selection rows left" % engine)
    check(logout(9999) == "open" and count(3) == 3,
          "%s: the other server's open session and its selection stay" % engine)
    with open(os.path.join(home, "open-sessions.lst")) as f:
        check(f.read().strip() == "", "%s: the list of open sessions is empty after a clean stop" % engine)
    print("e2e hostile: killed, %s: all checks passed" % engine)


def main():
    server = sys.argv[1]
    if family_wanted("reach"):
        run_on_both_engines(server, PASSWORD, "hostile-reach", reach_on, "e2e hostile: reach")
    if family_wanted("pending"):
        run_on_both_engines(server, PASSWORD, "hostile-pending", pending_on, "e2e hostile: pending connections",
                            settings="[Limits]\nLoginTimeout=8\n")
    if family_wanted("descriptors"):
        for out in run_on_both_engines(server, PASSWORD, "hostile-fds", descriptors_on, "e2e hostile: descriptors",
                                       settings="[Limits]\nMaxPendingConnections=1000\nMaxPendingPerAddress=1000\n",
                                       preexec_fn=lowered_descriptors):
            check("MaxSessions = 200" in out and "(%d)" % DESCRIPTORS in out,
                  "the start says that MaxSessions is more than %d descriptors allow" % DESCRIPTORS)
    if family_wanted("killed"):
        if engine_wanted("SQLite"):
            killed_scenario(server, "SQLite", KILLED_SETTINGS, SqliteDb())
        on_private_pg_database("zuvo_e2e_hostile_killed", lambda conninfo, pg: killed_scenario(
            server, "PostgreSQL", KILLED_SETTINGS + pg, PgDb(conninfo)), server, PASSWORD, KILLED_SETTINGS)


if __name__ == "__main__":
    main()
