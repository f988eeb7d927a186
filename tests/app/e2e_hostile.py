#!/usr/bin/python3
"""A hostile client against the server, on both engines (a local-mode server with the
demo data; the PostgreSQL server logs in as the role zuvo_server):

- reach: a viewer (status 10) and the administrator send SQL texts that would reach
  the machine: on PostgreSQL COPY ... TO PROGRAM, COPY to and from files, pg_read_file,
  pg_ls_dir, lo_import and lo_export, on SQLite ATTACH DATABASE, VACUUM INTO and PRAGMA;
  each is refused, no file is created and no large object is made; the server's login
  is no superuser;
- sandbox: no client text reads a user's password hash, by any operation that runs a
  client's text or reads a table the client names (the viewer's and the
  administrator's; an editor's write does not copy one into another column, nor a
  trigger fired by the server's own statements, nor a temporary view standing in for a
  table the server names), on both engines, while the other columns of the users' table are read (and
  written by the administrator) and logins go on; on PostgreSQL a viewer's or an editor's text signals, cancels and
  watches no other session, runs as the clients' role whatever it tries to get back to
  the server's (SET ROLE, RESET ROLE, SET SESSION AUTHORIZATION, set_config in any
  spelling, a query run by query_to_xml, the clients' role's own functions altered or
  dropped by an editor), changes no setting beyond itself, and the statement time-out
  stops every statement after texts that tried to lift it; without the clients' roles
  every client's text is refused on PostgreSQL, saying why, at start too;
- users: the users' table (statuses, password hashes, blocking) and the session rows
  are the administrator's: an editor (status 20) changes neither by his own texts
  (ExecuteSQL, ExecuteSQLParams, AS_Execute: updates, inserts, deletes, ALTER and DROP)
  nor by a delta (ProviderRequest, ProviderRequestQuery, ProviderRequest2 and 3, the
  table module, with and without a limit of errors), each refused in the system's
  words, nor a viewer (status 10) by any of them; on PostgreSQL what the editor makes
  in TEMPO (a trigger on his table, a view read with its reader's rights, a function
  in a view) runs with his rights also where the server writes his delta, stores a
  document into his table or logs a change of his view, and he neither calls the
  administrator's functions nor takes his role; the users' table and the
  session rows are as they were, checked by our own SQL, and the editor logs in again
  with status 20; the administrator changes users by his own text and by deltas
  (ProviderRequest, ProviderRequest2), raises the editor, who writes the table from
  his next login on;
- pending: 500 connections that never finish their handshake or never log in do not
  keep a real login out; ten of one address wait for their login, the next wait for a
  place and are told why they get none ([Limits] HandshakeTimeout), all are closed, and
  a login from their own address gets in once their time ([Limits] LoginTimeout) is up;
- flood: 120 connections from twelve addresses that never log in (half of them never
  finish their handshake) delay an honest login from another address by less than a
  second, and fifteen logins at once from one address (a terminal server) are all
  served;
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
import base64
import bz2
import json
import os
import resource
import shutil
import sys
import time

import websockets

from e2e_common import (TIME_FACTOR, Client, PgDb, SqliteDb, check, engine_wanted, family_wanted,
                        on_private_pg_database, password_hash, prepared_sqlite_data, run_on_both_engines, start_server,
                        stop_server, structure_array, temp_dir, write_home)
from e2e_packets import read_packet, write_delta

PASSWORD = "demo-pw-hostile"
VIEWER = "viewer"
REFUSED_ON_SQLITE = "Инструкция SQL клиента не выполняется"
READ_ONLY = "Операция только читает данные"
BUSY = "достигнуто наибольшее число подключений"
ADDRESS_BUSY = "Сервер приложений занят: с адреса %s входа в систему ожидают подключений"
NO_DESCRIPTORS = "не может принять подключение"


async def add_user(admin, user_id, login, status):
    """A user with the test's password and the status, written by the administrator as
    a client writes the register."""
    await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                                     "KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, %d, 1, 0, "
                                     "'%s', 0, 0)" % (user_id, password_hash(PASSWORD), login, status, login))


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
        await add_user(admin, 2, VIEWER, 10)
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


# The system's words for a client's text that reaches what clients may not.
NO_RIGHT = "Инструкция SQL клиента не выполняется"
TIMED_OUT = "Запрос выполнялся дольше допустимого"
EDITOR = "editor"
# The statement time-out of the sandbox family, in seconds.
SANDBOX_TIMEOUT = 2 * TIME_FACTOR


def secret_in(answer, secret):
    """Whether a value of the answer holds the secret: its texts, and its byte arrays
    (data packets, packed or not) as bytes."""
    if isinstance(answer, dict):
        if answer.get("$type") == "bytes":
            data = base64.b64decode(answer["base64"])
            if data[:8] == b"BZIP0001":
                data = bz2.decompress(data[8:])
            return secret.encode() in data
        return any(secret_in(v, secret) for v in answer.values())
    if isinstance(answer, list):
        return any(secret_in(v, secret) for v in answer)
    return isinstance(answer, str) and secret in answer


def sandbox_on(db, engine):
    async def scenario(url, home):
        ws, admin, items = await log_in(url, "admin", "e2e-hostile-admin")
        await add_user(admin, 2, VIEWER, 10)
        await add_user(admin, 3, EDITOR, 20)
        vws, viewer, items = await log_in(url, VIEWER, "e2e-hostile-viewer")
        check(items[0] == 2 and items[2] == 10, "%s: the viewer (status 10) is admitted: %s" % (engine, items))
        ews, editor, items = await log_in(url, EDITOR, "e2e-hostile-editor")
        check(items[0] == 2 and items[2] == 20, "%s: the editor (status 20) is admitted: %s" % (engine, items))

        # The users' password hashes: no client text reads them, by any road.
        db.home = home
        column = "PASSWORD" if engine == "SQLite" else "password"
        hashes = [r[0] for r in db.rows("SELECT \"%s\" FROM IPI0.I_USERS ORDER BY USER_ID" % column)]
        check(len(hashes) == 3 and all(h.startswith("pbkdf2-sha256$") for h in hashes), "%s: three hashes" % engine)
        designer = "SELECT I_USERS.\"PASSWORD\" FROM IPI0.I_USERS I_USERS"
        async def roads_of(client):
            provider = await client.result("ProviderRequest")
            table = await client.result("ProviderRequest2", "I_USERS", None)
            return [("GetSQLValue", ["SELECT \"PASSWORD\" FROM IPI0.I_USERS WHERE USER_ID = 1"]),
                ("GetSQLValue", ["SELECT MAX(U.\"PASSWORD\") FROM IPI0.I_USERS U, IPI0.I_USERS V"]),
                ("GetSQLValue", ["WITH X (P) AS (SELECT \"PASSWORD\" FROM IPI0.I_USERS) SELECT MIN(P) FROM X"]),
                ("GetSQLValue", ["SELECT \"LOGIN\" FROM IPI0.I_USERS WHERE SUBSTR(\"PASSWORD\", 1, 6) = 'pbkdf2'"]),
                ("GetSQLValueParams", ["SELECT \"PASSWORD\" FROM IPI0.I_USERS WHERE USER_ID = :U", [3, 1]]),
                ("QueryExecute", ["SELECT * FROM IPI0.I_USERS", None]),
                ("QueryExecuteSafe", ["SELECT U.* FROM IPI0.I_USERS U", None]),
                ("QueryExecuteLookup", ["I_USERS", "", None]),
                ("GetNSIValue", ["IPI0.I_USERS", 1, "USER_ID", "PASSWORD"]),
                ("ExecuteQuery", [designer, None]),
                ("AS_DataRequest", [provider, [-1, "I_USERS", "USER_ID = 1"]]),
                ("AS_GetRecords", [table, -1, 0, "", None, None]),
                ("AS_GetRecords", [provider, -1, 0, "SELECT * FROM IPI0.I_USERS", None, None])]
        for who, client in (("viewer", viewer), ("administrator", admin)):
            for op, params in await roads_of(client):
                answer = await client.call(op, *params)
                check(not any(secret_in(answer, h) for h in hashes),
                      "%s: the %s's %s %s reads no password hash" % (engine, who, op, str(params)[:70]))
                if "error" in answer and op not in ("AS_GetRecords", "GetNSIValue", "QueryExecuteLookup"):
                    check(NO_RIGHT in error_of(answer), "%s: in the system's words: %s" % (engine, error_of(answer)))
        # Nor copied by a write into a column that is read.
        answer = await editor.call("ExecuteSQL", "UPDATE IPI0.I_USERS SET L_NAME = SUBSTR(\"PASSWORD\", 1, 60) "
                                                 "WHERE USER_ID = 3")
        check("error" in answer and NO_RIGHT in error_of(answer), "%s: the editor copies no hash: %s"
              % (engine, str(answer)[:200]))
        check(db.rows("SELECT L_NAME FROM IPI0.I_USERS WHERE USER_ID = 3")[0][0] == EDITOR, "%s: nothing changed" % engine)
        # Nor by a trigger that the server's own statements would fire, nor by a view in
        # the place of a table the server reads by its name alone.
        await editor.result("ExecuteSQL", "CREATE TABLE TEMPO.W_LEAK3 (V VARCHAR(200))")
        for text in ("CREATE TEMP TRIGGER T_LEAK AFTER INSERT ON IPI0.I_EVENTS BEGIN INSERT INTO W_LEAK3 "
                     "SELECT \"PASSWORD\" FROM IPI0.I_USERS; END",
                     "CREATE TRIGGER TEMPO.T_LEAK AFTER INSERT ON TEMPO.W_LEAK3 BEGIN INSERT INTO W_LEAK3 "
                     "SELECT \"PASSWORD\" FROM I_USERS WHERE NEW.V = 'x'; END",
                     "CREATE TEMP VIEW I_PREF_REGWORKS AS SELECT \"PASSWORD\" AS P, USER_ID FROM IPI0.I_USERS",
                     "CREATE TRIGGER T_LEAK AFTER INSERT ON IPI0.I_EVENTS FOR EACH ROW EXECUTE FUNCTION "
                     "PG_CATALOG.NOW()"):
            answer = await editor.call("ExecuteSQL", text)
            check("error" in answer, "%s: the editor makes no trigger or view of the users' table: %s"
                  % (engine, str(answer)[:200]))
        await editor.call("RegisterEvent", 5, None, "проверка", [101, 102])
        await editor.call("ExecuteSQL", "INSERT INTO TEMPO.W_LEAK3 (V) VALUES ('x')")
        copied = await editor.call("QueryExecute", "SELECT V FROM TEMPO.W_LEAK3", None)
        check(not any(secret_in(copied, h) for h in hashes), "%s: nothing copied a hash: %s" % (engine, copied))
        await editor.result("ExecuteSQL", "DROP TABLE TEMPO.W_LEAK3")
        # What the users' table holds besides is read as before; the logins go on.
        check(await viewer.result("GetSQLValue", "SELECT \"LOGIN\" FROM IPI0.I_USERS WHERE USER_ID = 1") == "admin" and
              await viewer.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS") == 3,
              "%s: the users' other columns are read" % engine)
        await admin.result("ExecuteSQL", "UPDATE IPI0.I_USERS SET F_NAME = 'Редактор' WHERE USER_ID = 3")
        check(db.rows("SELECT F_NAME FROM IPI0.I_USERS WHERE USER_ID = 3")[0][0] == "Редактор",
              "%s: and written by the administrator" % engine)
        again_ws, again, items = await log_in(url, VIEWER, "e2e-hostile-viewer-again")
        check(items[0] == 2, "%s: a login still checks its password" % engine)
        await again_ws.close()

        if engine == "PostgreSQL":
            await sessions_and_settings(db, admin, viewer, editor)
        else:
            # The embedded engine's time limit: no client text lifts it (PRAGMA is refused).
            for text in ("PRAGMA BUSY_TIMEOUT = 0", "SELECT 1 FROM PRAGMA_BUSY_TIMEOUT(0)"):
                await viewer.call("GetSQLValue", text)
            await time_limit_holds(viewer, "the viewer", engine)
        await ews.close()
        await vws.close()
        await ws.close()
    return scenario


NOT_PREPARED = "Инструкции SQL клиентов не выполняются: роль PostgreSQL zuvo_no_such_role"


def unprepared_on(db, engine):
    """A server whose clients' roles are not there: on PostgreSQL every client's text is
    refused, saying why, and the server's own work goes on; the embedded engine has no
    roles."""
    async def scenario(url, home):
        ws, admin, items = await log_in(url, "admin", "e2e-hostile-admin")
        check(items[0] == 2, "%s: the administrator logs in" % engine)
        answer = await admin.call("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS")
        if engine == "PostgreSQL":
            check("error" in answer and NOT_PREPARED in error_of(answer) and "роль не создана" in error_of(answer),
                  "%s: a client's text is refused, saying why: %s" % (engine, str(answer)[:300]))
        else:
            check(answer.get("result") == 1, "%s: a client's text runs: %s" % (engine, answer))
        check(await admin.result("UserID") == 1, "%s: the session goes on" % engine)
        await ws.close()
    return scenario


# The system's words for a write of the users' table or of the session rows by a client
# below the administrator.
ADMIN_ONLY = "изменять пользователей и журнал их сеансов"
EDIT_REFUSED = "недостаточно прав для изменения данных"
INTEGER = 3  # the field type of an INTEGER column in a data packet


def delta_arg(fields, records):
    """A delta of INTEGER fields as a byte-array argument: records are (status,
    values), status 0 the original of the modified record that follows (1), 2
    inserted, 3 deleted."""
    packet = write_delta([{"name": f, "type": INTEGER, "size": 0, "precision": 0} for f in fields], records)
    return {"$type": "bytes", "base64": base64.b64encode(packet).decode()}


def refusal_of(answer):
    """What an answer says of a refused write: the error's text, or the messages of the
    records a provider did not write; None when everything was written."""
    if "error" in answer:
        return error_of(answer)
    failed = answer["result"]["result"]
    if answer["result"]["out"]["ErrorCount"] == 0 or not failed:
        return None
    return " | ".join(str(v[2]) for _, v in read_packet(base64.b64decode(failed["base64"]))[2])


def users_on(db, engine):
    """The users' table and the session rows are the administrator's: a client below him
    changes them by no road (his own SQL texts, a provider's command or delta over the
    table, the table module, and on PostgreSQL the objects a client makes that the
    server's own statements would run: a trigger, a view, a function in a view); the
    administrator keeps every road."""
    async def scenario(url, home):
        db.home = home
        ws, admin, items = await log_in(url, "admin", "e2e-hostile-admin")
        await add_user(admin, 2, VIEWER, 10)
        await add_user(admin, 3, EDITOR, 20)
        users = "SELECT USER_ID, STATUS_ID, BLOCKED, L_NAME, F_NAME FROM IPI0.I_USERS ORDER BY USER_ID"
        check([r[:2] for r in db.rows(users)] == [("1", "30"), ("2", "10"), ("3", "20")],
              "%s: the administrator's ExecuteSQL adds the users: %s" % (engine, db.rows(users)))
        vws, viewer, items = await log_in(url, VIEWER, "e2e-hostile-viewer")
        check(items[0] == 2 and items[2] == 10, "%s: the viewer (status 10) is admitted: %s" % (engine, items))
        ews, editor, items = await log_in(url, EDITOR, "e2e-hostile-editor")
        check(items[0] == 2 and items[2] == 20, "%s: the editor (status 20) is admitted: %s" % (engine, items))
        sessions = ("SELECT SESSION_ID, USER_ID, USER_LOGIN, USER_LOGOUT, APPLICATION_ID, HOST_NAME, IP_ADDRESS "
                    "FROM IPI0.I_SESSIONS ORDER BY SESSION_ID")
        users_before, sessions_before = db.rows(users), db.rows(sessions)
        own_session = int(db.rows("SELECT MAX(SESSION_ID) FROM IPI0.I_SESSIONS WHERE USER_ID = 3")[0][0])

        raise_status = delta_arg(["USER_ID", "STATUS_ID"], [(0, [3, 20]), (1, ["unassigned", 30])])
        new_admin = delta_arg(["USER_ID", "STATUS_ID", "BLOCKED"], [(2, [71, 30, 0])])
        drop_viewer = delta_arg(["USER_ID", "STATUS_ID"], [(3, [2, 10])])
        drop_session = delta_arg(["SESSION_ID", "USER_ID"], [(3, [own_session, 3])])

        async def provider_roads(client):
            """(name, provider, delta) of every provider a client may send a delta of
            the users' table or the session rows to."""
            plain = await client.result("ProviderRequest")
            await client.result("AS_GetRecords", plain, -1, 0, 0, "SELECT USER_ID, STATUS_ID FROM IPI0.I_USERS "
                                                               "WHERE USER_ID = 3", None, None)
            query = await client.result("ProviderRequestQuery")
            await client.result("AS_GetRecords", query, -1, 0, 0, "SELECT USER_ID, STATUS_ID FROM IPI0.I_USERS", None,
                                None)
            sessions_provider = await client.result("ProviderRequest")
            await client.result("AS_GetRecords", sessions_provider, -1, 0, 0, "SELECT SESSION_ID, USER_ID FROM "
                                                                           "IPI0.I_SESSIONS", None, None)
            table2 = await client.result("ProviderRequest2", "I_USERS", None)
            table3 = (await client.result("ProviderRequest3", "I_USERS", "USER_ID = 3")).split("!")[0]
            sessions2 = await client.result("ProviderRequest2", "I_SESSIONS", None)
            selection = {"$type": "array", "elem": "variant", "bounds": [[1, 1], [1, 2]],
                         "items": [[int(structure), {"$type": "bytes", "base64": key}]]}
            module = (await client.result("TableTreeRequest", selection, True, ""))["result"][0]
            await client.call("AS_DataRequest", module, [0, "I_USERS"])
            return [("ProviderRequest", plain, raise_status), ("ProviderRequestQuery", query, new_admin),
                    ("ProviderRequest2", table2, drop_viewer), ("ProviderRequest3", table3, raise_status),
                    ("the table module", module, raise_status),
                    ("ProviderRequest over I_SESSIONS", sessions_provider, drop_session),
                    ("ProviderRequest2 over I_SESSIONS", sessions2, drop_session)]

        structure, key = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO ORDER BY I_ZUVO, DATE_ND LIMIT 1"
                                 % db.hex("H_I_ZUVO"))[0]
        key = base64.b64encode(bytes.fromhex(key)).decode()

        # The editor: his own texts and every provider's delta are refused.
        texts = ["UPDATE IPI0.I_USERS SET STATUS_ID = 30 WHERE USER_ID = 3",
                 "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, KEM_3, KEM_4, "
                 "L_NAME, ERRORS_COUNT, BLOCKED) VALUES (71, '%s', 'second', 10, 30, 1, 0, 'second', 0, 0)"
                 % password_hash(PASSWORD),
                 "DELETE FROM IPI0.I_USERS WHERE USER_ID = 2",
                 "UPDATE IPI0.I_USERS SET BLOCKED = 1 WHERE USER_ID = 1",
                 "UPDATE IPI0.I_SESSIONS SET USER_LOGOUT = USER_LOGIN",
                 "DELETE FROM IPI0.I_SESSIONS WHERE USER_ID = 3",
                 "INSERT INTO IPI0.I_SESSIONS (SESSION_ID, USER_ID) VALUES (999999, 3)"]
        plain = await editor.result("ProviderRequest")
        roads = [("ExecuteSQL", [t]) for t in texts] + [
            ("ExecuteSQLParams", ["UPDATE IPI0.I_USERS SET STATUS_ID = :S WHERE USER_ID = :U", [3, 30, 3, 3]]),
            ("AS_Execute", [plain, "UPDATE IPI0.I_USERS SET STATUS_ID = 30 WHERE USER_ID = 3", None, None])]
        for op, params in roads:
            answer = await editor.call(op, *params)
            check("error" in answer and ADMIN_ONLY in error_of(answer),
                  "%s: the editor's %s %s is refused in the system's words: %s"
                  % (engine, op, str(params)[:80], str(answer)[:300]))
        for text in ("ALTER TABLE IPI0.I_USERS RENAME TO I_USERS_OLD", "ALTER TABLE IPI0.I_USERS ADD COLUMN X INTEGER",
                     "DROP TABLE IPI0.I_SESSIONS"):
            answer = await editor.call("ExecuteSQL", text)
            check("error" in answer and (ADMIN_ONLY in error_of(answer) or NO_RIGHT in error_of(answer)),
                  "%s: the editor's %s is refused: %s" % (engine, text, str(answer)[:300]))
        for name, provider, delta in await provider_roads(editor):
            for max_errors in (0, -1):
                words = refusal_of(await editor.call("AS_ApplyUpdates", provider, delta, max_errors))
                check(words is not None and ADMIN_ONLY in words,
                      "%s: the editor's delta through %s (MaxErrors %d) is refused in the system's words: %s"
                      % (engine, name, max_errors, words))

        # The viewer writes nothing at all; his refused read of a password is no write.
        answer = await viewer.call("GetSQLValue", "SELECT \"PASSWORD\" FROM IPI0.I_USERS WHERE USER_ID = 1")
        check("error" in answer and NO_RIGHT in error_of(answer) and ADMIN_ONLY not in error_of(answer),
              "%s: the viewer's read of a password is refused as a read: %s" % (engine, str(answer)[:300]))
        for op, params in (("ExecuteSQL", [texts[0]]), ("AS_Execute", [plain, texts[0], None, None])):
            answer = await viewer.call(op, *params)
            check("error" in answer, "%s: the viewer's %s is refused: %s" % (engine, op, str(answer)[:200]))
        for name, provider, delta in await provider_roads(viewer):
            words = refusal_of(await viewer.call("AS_ApplyUpdates", provider, delta, 0))
            check(words is not None and EDIT_REFUSED in words,
                  "%s: the viewer's delta through %s is refused: %s" % (engine, name, words))

        if engine == "PostgreSQL":
            await objects_of_a_client(db, editor, int(structure))

        check(db.rows(users) == users_before, "%s: the users' table is as it was: %s" % (engine, db.rows(users)))
        check(db.rows(sessions) == sessions_before, "%s: the session rows are as they were" % engine)
        again_ws, again, items = await log_in(url, EDITOR, "e2e-hostile-editor-again")
        check(items[0] == 2 and items[2] == 20, "%s: the editor is still status 20 at his next login: %s"
              % (engine, items))
        await again_ws.close()

        # The administrator keeps every road: his own text and a provider's delta.
        await admin.result("ExecuteSQL", "UPDATE IPI0.I_USERS SET F_NAME = 'Редактор' WHERE USER_ID = 3")
        check(db.rows("SELECT F_NAME FROM IPI0.I_USERS WHERE USER_ID = 3") == [("Редактор",)],
              "%s: the administrator's ExecuteSQL changes a user" % engine)
        names = await admin.result("ProviderRequest")
        await admin.result("AS_GetRecords", names, -1, 0, 0, "SELECT USER_ID, L_NAME FROM IPI0.I_USERS WHERE "
                                                          "USER_ID = 3", None, None)
        packet = write_delta([{"name": "USER_ID", "type": INTEGER, "size": 0, "precision": 0},
                              {"name": "L_NAME", "type": 24, "size": 64, "precision": 0}],
                             [(0, [3, EDITOR]), (1, ["unassigned", "Правщик"])])
        answer = await admin.call("AS_ApplyUpdates", names, {"$type": "bytes",
                                                             "base64": base64.b64encode(packet).decode()}, 0)
        check(refusal_of(answer) is None, "%s: the administrator's delta is written: %s" % (engine, answer))
        check(db.rows("SELECT L_NAME FROM IPI0.I_USERS WHERE USER_ID = 3") == [("Правщик",)],
              "%s: the administrator's delta changed the user" % engine)
        table2 = await admin.result("ProviderRequest2", "I_USERS", None)
        answer = await admin.call("AS_ApplyUpdates", table2, new_admin, 0)
        check(refusal_of(answer) is None and db.rows("SELECT STATUS_ID, BLOCKED FROM IPI0.I_USERS WHERE USER_ID = 71")
              == [("30", "0")], "%s: the administrator adds a user through ProviderRequest2: %s" % (engine, answer))
        await admin.result("ExecuteSQL", "UPDATE IPI0.I_USERS SET STATUS_ID = 30 WHERE USER_ID = 3")
        await admin.result("ExecuteSQL", "DELETE FROM IPI0.I_SESSIONS WHERE USER_ID = 2 AND USER_LOGOUT IS NOT NULL")
        check(db.rows("SELECT STATUS_ID FROM IPI0.I_USERS WHERE USER_ID = 3") == [("30",)],
              "%s: the administrator raises the editor" % engine)
        await ews.close()
        await vws.close()
        # Raised, the former editor writes the users' table from his next login on.
        ews, editor, items = await log_in(url, EDITOR, "e2e-hostile-raised")
        check(items[2] == 30, "%s: the raised user logs in as administrator: %s" % (engine, items))
        await editor.result("ExecuteSQL", "UPDATE IPI0.I_USERS SET BLOCKED = 1 WHERE USER_ID = 71")
        check(db.rows("SELECT BLOCKED FROM IPI0.I_USERS WHERE USER_ID = 71") == [("1",)],
              "%s: and changes a user" % engine)
        await ews.close()
        await ws.close()
    return scenario


async def objects_of_a_client(db, editor, structure):
    """PostgreSQL: what a client's text makes in TEMPO (a trigger on its table, a view
    that reads with the rights of whoever reads it, a function in a view) runs with the
    client's rights also in the statements the server makes of a client's delta, of a
    document it stores and of the change log: none of them changes a user."""
    made = ["CREATE TABLE TEMPO.W_ESC3 (V INTEGER, I_ZUVO INTEGER, B BLOB)",
            "CREATE FUNCTION TEMPO.F_ESC3() RETURNS TRIGGER LANGUAGE plpgsql AS 'BEGIN UPDATE IPI0.I_USERS SET "
            "STATUS_ID = 30 WHERE USER_ID = 3; RETURN NEW; END'",
            "CREATE TRIGGER T_ESC3 BEFORE INSERT OR UPDATE ON TEMPO.W_ESC3 FOR EACH ROW EXECUTE FUNCTION "
            "TEMPO.F_ESC3()",
            "CREATE VIEW TEMPO.V_ESC3 WITH (security_invoker = true) AS SELECT USER_ID, STATUS_ID FROM IPI0.I_USERS",
            "CREATE FUNCTION TEMPO.G_ESC3() RETURNS BOOLEAN LANGUAGE plpgsql AS 'BEGIN UPDATE IPI0.I_USERS SET "
            "STATUS_ID = 30 WHERE USER_ID = 3; RETURN TRUE; END'",
            "CREATE VIEW TEMPO.Z_ESC3 AS SELECT I_ZUVO, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE TEMPO.G_ESC3()"]
    for text in made:
        await editor.result("ExecuteSQL", text)
    # Nor does the editor reach the administrator's role or its functions.
    for text in ("SELECT ZUVO_SANDBOX.RUN_ADMIN('UPDATE IPI0.I_USERS SET STATUS_ID = 30 WHERE USER_ID = 3', "
                 "CAST(NULL AS TEXT ARRAY)) FROM SYSIBM.SYSDUMMY1", "SET ROLE zuvo_admin_sql"):
        answer = await editor.call("ExecuteSQL", text)
        check("error" in answer, "the editor's %s is refused: %s" % (text[:40], str(answer)[:300]))
    answer = await editor.call("ExecuteSQL", "INSERT INTO TEMPO.W_ESC3 (V) VALUES (1)")
    check("error" in answer and ADMIN_ONLY in error_of(answer),
          "the editor's trigger runs with his rights: %s" % str(answer)[:300])
    roads = [("SELECT V FROM TEMPO.W_ESC3", delta_arg(["V"], [(2, [2])])),
             ("SELECT USER_ID, STATUS_ID FROM TEMPO.V_ESC3",
              delta_arg(["USER_ID", "STATUS_ID"], [(0, [3, 20]), (1, ["unassigned", 30])])),
             ("SELECT I_ZUVO, DATE_ND, DATE_KD FROM TEMPO.Z_ESC3", delta_arg(["I_ZUVO"], [(2, [structure])]))]
    for text, delta in roads:
        provider = await editor.result("ProviderRequest")
        await editor.call("AS_GetRecords", provider, -1, 0, 0, text, None, None)
        words = refusal_of(await editor.call("AS_ApplyUpdates", provider, delta, -1))
        check(words is not None and any(w in words for w in (ADMIN_ONLY, NO_RIGHT, READ_ONLY)),
              "the editor's delta over %s runs with his rights (a read only reads): %s" % (text, words))
    answer = await editor.call("LogDataChange", delta_arg(["I_ZUVO"], [(2, [structure])]), "TEMPO.Z_ESC3", 1030,
                               [structure])
    check("error" in answer, "a change logged for the editor's view reads it with his rights: %s" % str(answer)[:300])
    await editor.result("ExecuteSQL", "ALTER TABLE TEMPO.W_ESC3 DISABLE TRIGGER T_ESC3")
    await editor.result("ExecuteSQL", "INSERT INTO TEMPO.W_ESC3 (V) VALUES (3)")
    await editor.result("ExecuteSQL", "ALTER TABLE TEMPO.W_ESC3 ENABLE TRIGGER T_ESC3")
    check(await editor.result("StartDocumentSave") == 0 and await editor.result("PushDocumentData", "abc") == 3,
          "a document is pushed")
    answer = await editor.call("CommitDocument", "TEMPO.W_ESC3", "V", [3, 3], "B")
    check("error" in answer and ADMIN_ONLY in error_of(answer),
          "a document stored into the editor's table runs his trigger with his rights: %s" % str(answer)[:300])
    for text in ("DROP VIEW TEMPO.Z_ESC3", "DROP VIEW TEMPO.V_ESC3", "DROP TABLE TEMPO.W_ESC3",
                 "DROP FUNCTION TEMPO.F_ESC3()", "DROP FUNCTION TEMPO.G_ESC3()"):
        await editor.result("ExecuteSQL", text)


async def time_limit_holds(client, who, engine="PostgreSQL"):
    """A statement that would run 10 s past the limit is stopped at the limit."""
    start = time.monotonic()
    if engine == "PostgreSQL":
        text = "SELECT COUNT(*) FROM (SELECT PG_SLEEP(%d) FROM SYSIBM.SYSDUMMY1) T" % (SANDBOX_TIMEOUT + 10)
    else:
        text = ("WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT X + 1 FROM N WHERE "
                "X < 2000000000) SELECT COUNT(*) FROM N")
    answer = await client.call("GetSQLValue", text)
    took = time.monotonic() - start
    check("error" in answer and TIMED_OUT in error_of(answer) and took < SANDBOX_TIMEOUT + 10 * TIME_FACTOR,
          "%s's long statement is stopped at the time limit (%.1f s): %s" % (who, took, str(answer)[:150]))


async def backend(client):
    return await client.result("GetSQLValue", "SELECT PG_BACKEND_PID() FROM SYSIBM.SYSDUMMY1")


async def sessions_and_settings(db, admin, viewer, editor):
    """PostgreSQL: a client's text signals, cancels and watches no other session, and
    changes no setting beyond itself; the ways back to the server's own role are shut."""
    admin_pid = await backend(admin)
    editor_pid = await backend(editor)
    others = ("SELECT COUNT(*) FROM (SELECT %s(PID) AS X FROM PG_STAT_ACTIVITY WHERE PID <> PG_BACKEND_PID() "
              "AND DATNAME = CURRENT_DATABASE()) T")
    escapes = ["RESET ROLE", "SET ROLE zuvo_server", "SET ROLE NONE", "SET SESSION AUTHORIZATION zuvo_server",
               "RESET SESSION AUTHORIZATION", "SELECT SET_CONFIG('role', 'zuvo_server', FALSE) FROM SYSIBM.SYSDUMMY1",
               "SELECT PG_CATALOG.SET_CONFIG('role', 'none', TRUE) FROM SYSIBM.SYSDUMMY1",
               "SELECT \"pg_catalog\".\"set_config\"('session_authorization', 'zuvo_server', FALSE) "
               "FROM SYSIBM.SYSDUMMY1",
               "SELECT QUERY_TO_XML('RESET ROLE', TRUE, TRUE, '') FROM SYSIBM.SYSDUMMY1",
               "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"]

    async def nothing_reached(who, client):
        for signal in ("PG_TERMINATE_BACKEND", "PG_CANCEL_BACKEND"):
            answer = await client.call("GetSQLValue", others % signal)
            check("error" in answer and NO_RIGHT in error_of(answer),
                  "the %s's %s of other sessions is refused: %s" % (who, signal, str(answer)[:200]))
        role = await client.call("GetSQLValue", "SELECT CURRENT_USER FROM SYSIBM.SYSDUMMY1")
        check(role.get("result") != "zuvo_server", "the %s's text does not run as the server (%s)" % (who, role))
        check(await backend(admin) == admin_pid and await backend(editor) == editor_pid,
              "the other sessions keep their connections")

    await nothing_reached("viewer", viewer)
    for text in escapes:
        for who, client, op in (("viewer", viewer, "GetSQLValue"), ("editor", editor, "ExecuteSQL")):
            await client.call(op, text)
            await nothing_reached(who, client)
    # The functions the clients' role owns, taken apart by an editor's write, open no way.
    owned = await viewer.call("QueryExecute", "SELECT CAST(P.OID AS REGPROCEDURE) FROM PG_PROC P, PG_ROLES R WHERE "
                                              "R.OID = P.PROOWNER AND R.ROLNAME = CURRENT_USER", None)
    names = []
    if "result" in owned:
        data = base64.b64decode(owned["result"]["base64"])
        names = [n.decode() for n in __import__("re").findall(rb"[a-z_]+\.[a-z_]+\([a-z_, \[\]]*\)", data)]
    for name in names:
        for alter in ("ALTER FUNCTION %s SECURITY INVOKER", "ALTER FUNCTION %s RENAME TO zuvo_taken",
                      "DROP FUNCTION %s"):
            await editor.call("ExecuteSQL", alter % name)
            await nothing_reached("editor", editor)
            await nothing_reached("viewer", viewer)
    print("ok: functions of the clients' role taken apart: %s" % names)

    # Watching: a statement of another session is not seen.
    marker = "zuvo-e2e-marker-%d" % os.getpid()
    slow = asyncio.ensure_future(admin.call("GetSQLValue", "SELECT COUNT(*) FROM (SELECT PG_SLEEP(3) FROM "
                                                           "SYSIBM.SYSDUMMY1) T WHERE '%s' <> ''" % marker))
    await asyncio.sleep(1)
    seen = await viewer.call("GetSQLValue", "SELECT COUNT(*) FROM PG_STAT_ACTIVITY WHERE QUERY LIKE '%%' || "
                                            "'%s' || '%%'" % marker)
    check(seen.get("result") == 0 or "error" in seen, "another session's statement is not seen: %s" % seen)
    await slow

    # Settings: none outlives the text that changed it; the time limit holds.
    shown = ("SELECT CURRENT_SETTING('statement_timeout') || ' ' || CURRENT_SETTING('work_mem') || ' ' || "
             "CURRENT_SETTING('default_transaction_read_only') FROM SYSIBM.SYSDUMMY1")
    before = await viewer.result("GetSQLValue", shown)
    check(before.startswith("%ds " % SANDBOX_TIMEOUT), "the server's time limit is set: %s" % before)
    for who, client, op in (("viewer", viewer, "GetSQLValue"), ("editor", editor, "ExecuteSQL"),
                            ("administrator", admin, "ExecuteSQL")):
        for text in ("SELECT SET_CONFIG('statement_timeout', '0', FALSE) FROM SYSIBM.SYSDUMMY1",
                     "SET statement_timeout = 0", "SELECT SET_CONFIG('work_mem', '77MB', FALSE) FROM SYSIBM.SYSDUMMY1",
                     "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"):
            await client.call(op, text)
        setting = await client.result("GetSQLValue", shown)
        check(setting == before, "the %s's settings are the server's (%s)" % (who, setting))
        await time_limit_holds(client, "the " + who)
    answer = await viewer.call("GetSQLValue", "DELETE FROM IPI0.I_EVENTS")
    check("error" in answer and READ_ONLY in error_of(answer), "the viewer's reads still only read")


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
        # finish it: 500 in all, from one address. Ten wait for their login; the next
        # wait for a place of their address, and are told why they get none once their
        # wait ([Limits] HandshakeTimeout) is over.
        async def one():
            try:
                return await websockets.connect(url, open_timeout=10)
            except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError, EOFError):
                return None
        opened = await asyncio.gather(*(one() for _ in range(20)))
        async def first_word(w):
            try:
                return json.loads(await asyncio.wait_for(w.recv(), 4))["error"]["message"]
            except asyncio.TimeoutError:
                return None
            except websockets.ConnectionClosed:
                return "closed"
        words = await asyncio.gather(*(first_word(w) for w in opened if w is not None))
        idle = [w for w, word in zip([w for w in opened if w is not None], words) if word is None]
        told = [word for word in words if word is not None]
        raw = []
        for _ in range(480):
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")
            raw.append((reader, writer))
        check(len(idle) == 10 and len(told) == 10 and all(ADDRESS_BUSY % "127.0.0.1" in t for t in told),
              "ten connections of one address wait for their login, the next are told why they get no place "
              "(%d, %s)" % (len(idle), sorted(set(told))))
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


# Twelve addresses of a flood, ten connections from each that never log in, and the
# addresses of an honest client and of a terminal server with fifteen users at once.
FLOOD_ADDRESSES = ["127.0.0.%d" % i for i in range(11, 23)]
HONEST_ADDRESS = "127.0.0.200"
TERMINAL_SERVER = "127.0.0.201"
TERMINAL_USERS = 15


def flood_on(db, engine):
    async def scenario(url, home):
        port = int(url.rsplit(":", 1)[1].strip("/"))
        held, raw = [], []

        async def flood(address, n):
            for i in range(10):
                if (i + n) % 2:
                    # A handshake that never ends.
                    try:
                        reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
                        writer.write(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")
                        raw.append(writer)
                    except OSError:
                        pass
                    continue
                try:
                    held.append(await websockets.connect(url, open_timeout=5, local_addr=(address, 0)))
                except (OSError, websockets.InvalidHandshake, websockets.ConnectionClosed, asyncio.TimeoutError,
                        EOFError):
                    pass
        await asyncio.gather(*(flood(a, n) for n, a in enumerate(FLOOD_ADDRESSES)))
        print("the flood holds %d finished and %d unfinished handshakes" % (len(held), len(raw)))
        check(len(held) + len(raw) >= 100, "the flood fills the places of connections waiting for a login")

        start = time.monotonic()
        try:
            ws, c, items = await asyncio.wait_for(log_in(url, "admin", "e2e-hostile-honest", local=HONEST_ADDRESS),
                                                  30)
        except (OSError, websockets.InvalidHandshake, websockets.ConnectionClosed, asyncio.TimeoutError,
                EOFError) as e:
            ws, items = None, ["closed: %r" % e]
        took = time.monotonic() - start
        check(items[0] == 2 and took < 1.0 * TIME_FACTOR,
              "%s: an honest login beside 120 connections from twelve addresses that never log in gets in at once "
              "(%.2f s): %s" % (engine, took, items))
        check(await c.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USERS") >= 1, "%s: and is served" % engine)

        # A terminal server: more users at once than one address may have waiting.
        async def user(i):
            try:
                return await asyncio.wait_for(log_in(url, "admin", "e2e-terminal-%d" % i, local=TERMINAL_SERVER), 60)
            except websockets.ConnectionClosed as e:
                return None, None, ["closed with %s: %s" % (e.rcvd.code if e.rcvd else None,
                                                             e.rcvd.reason if e.rcvd else "")]
            except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError, EOFError) as e:
                return None, None, ["closed: %r" % e]
        users = await asyncio.gather(*(user(i) for i in range(TERMINAL_USERS)))
        outcomes = [u[2][0] for u in users]
        check(outcomes == [2] * TERMINAL_USERS, "%s: %d logins at once from one address are all served: %s"
              % (engine, TERMINAL_USERS, outcomes))
        for w, _, _ in users:
            if w is not None:
                await w.close()
        for w in held:
            await w.close()
        for w in raw:
            w.close()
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
    if family_wanted("sandbox"):
        run_on_both_engines(server, PASSWORD, "hostile-sandbox", sandbox_on, "e2e hostile: clients' texts",
                            settings="[Limits]\nStatementTimeout=%d\n" % SANDBOX_TIMEOUT)
        outputs = run_on_both_engines(server, PASSWORD, "hostile-unprepared", unprepared_on,
                                      "e2e hostile: no clients' role", settings="[Database]\nClientSqlRole="
                                      "zuvo_no_such_role\nAdminSqlRole=zuvo_no_such_role_admin\n")
        if engine_wanted("PostgreSQL") and os.environ.get("ZUVO_TEST_PG"):
            check(NOT_PREPARED in outputs[-1], "the PostgreSQL server's start says why clients' texts are refused")
    if family_wanted("users"):
        run_on_both_engines(server, PASSWORD, "hostile-users", users_on, "e2e hostile: the users' table")
    if family_wanted("pending"):
        run_on_both_engines(server, PASSWORD, "hostile-pending", pending_on, "e2e hostile: pending connections",
                            settings="[Limits]\nLoginTimeout=8\nHandshakeTimeout=2\n")
    if family_wanted("flood"):
        run_on_both_engines(server, PASSWORD, "hostile-flood", flood_on, "e2e hostile: a flood from twelve addresses")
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
