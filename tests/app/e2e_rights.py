#!/usr/bin/python3
"""Rights end to end, by a WebSocket client that is not ours (python3-websockets), on the
demo data of a local-mode server, on SQLite and on PostgreSQL (ZUVO_TEST_PG names the
server; a scratch database of its own). The administrator adds two users: one whose
status only lets him view the register (10) and one who also edits it (20).

- the viewer tries every kind of write (his own SQL, a provider's delta and command,
  events, deleting structures, closing and copying versions, copying and deleting rows,
  defects, element-defect pairs, positions, default rows, big-bridge parts, a document
  into a structure's row, the distance mapping, a restore from the history) and what
  changes the server for everyone (the change log and debug log switches, clearing the
  debug log, installing an update): each is refused with the system's text, the
  database holds what it held before (the counts of the tables these operations write,
  the structure's rows in them), the switches and the debug log stay, and his session
  goes on reading; the score calculation, a document that keeps its results for
  everyone, is refused to him by name and as a document object, and a statement is
  built;
- the editor's writes go through (the very delta the viewer was refused), and what
  changes the server for everyone is refused to him as to the viewer;
- what RequestUserInfo and RequestUserInfoEx tell the viewer is the database login
  meant for clients ([Database] ClientLogin and ClientPassword; none on the embedded
  engine), never the administrator's password, the server's database password nor a
  user's; logging in as the administrator with anything they told him fails; on
  PostgreSQL that login reads the register and nothing more (no password hashes, no
  writes, no programs or files of the database server);
- the administrator switches the change log off and clears the debug log;
- rpc.discover says which status each of these operations needs.

Usage: e2e_rights.py <zuvo-server executable>
"""
import asyncio
import base64
import datetime
import hashlib
import json
import os
import subprocess
import sys

import websockets

from e2e_common import DATABASE_PASSWORD, Client, SqliteDb, check, engine_wanted, psql, run_on_both_engines
from e2e_packets import read_packet, write_delta, write_packet

PASSWORD = "demo-pw-rights"
VIEWER = ("viewer", "look-only-7", 10)
EDITOR = ("editor", "edit-only-8", 20)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
CLIENT_LOGIN = ("zuvo_client", "client-pw-e2e")
ADMIN_REFUSED = ("Операция %s недоступна: недостаточно прав, операция изменяет настройки сервера и доступна только "
                 "администратору")
# The tables the refused operations would write, counted whole.
COUNTED = ["IPI0.I_ZUVO", "IPI0.I_PUT_ZUVO", "IPI0.I_PS", "IPI0.I_DEF", "IPI0.I_BL", "IPI0.I_FILE", "IPI0.I_GDP",
           "IPI0.I_EVENTS", "IPI0.I_CHANGE_LOG", "IPI0.ELDEF", "IPI0.PRED_UPM", "ICP0.HG_ZUVO", "IPI0.I_USERS"]
# ... and the structure's own rows in those that carry it.
OWN_ROWS = ["I_ZUVO", "I_PUT_ZUVO", "I_PS", "I_DEF", "I_BL", "I_GDP"]


def password_hash(password):
    """A stored password as the users module keeps it (PBKDF2-SHA256 of the upper-case
    password)."""
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


def date_arg(d):
    return {"$type": "date", "value": d.isoformat() + "T00:00:00.000",
            "days": (d - datetime.date(1899, 12, 30)).days}


def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def packet_bytes(answer):
    return base64.b64decode(answer["base64"])


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    name, password, status = user
    answer = await c.result("ConnectAs", name, password, "10.20.30.90", "e2e-rights")
    check(answer["items"][0] == 2 and answer["items"][2] == status,
          "%s logs in with status %d" % (name, status))
    return ws, c


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today()
        yesterday = today - datetime.timedelta(days=1)
        def cur_of(alias):
            return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, today.isoformat(), alias, today.isoformat())

        cur = cur_of("I_ZUVO")

        # The administrator: the change log on, the two users.
        ws, admin = await login(url, ("admin", PASSWORD, 30))
        await admin.result("set_ChangeLogEnabled", True)
        for n, (name, password, status) in enumerate((VIEWER, EDITOR)):
            await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                               "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, "
                               "%d, 1, 0, '%s', 0, 0)" % (50 + n, password_hash(password), name, status, name))
        await admin.result("LogClientAction", "a line of the administrator's", True)
        await ws.close()
        log_file = os.path.join(home, "debug.txt")

        def read_log():
            if not os.path.exists(log_file):
                return b""
            with open(log_file, "rb") as f:
                return f.read()

        check(b"a line of the administrator's" in read_log(), "%s: the debug log has lines" % engine)

        # A current bridge that keeps a document, its defects and its tracks.
        zuvo, key, pred, n_file = db.rows(
            "SELECT Z.I_ZUVO, %s, Z.PRED_ID, F.N FROM IPI0.I_ZUVO Z, IPI0.I_FILE F WHERE F.I_ZUVO = Z.I_ZUVO AND "
            "F.H_I_ZUVO = Z.H_I_ZUVO AND Z.C_ZUVO BETWEEN 10 AND 55 AND %s ORDER BY Z.I_ZUVO LIMIT 1"
            % (db.hex("Z.H_I_ZUVO"), cur_of("Z")))[0]
        zuvo, key_bytes = int(zuvo), bytes.fromhex(key)
        up = db.rows("SELECT UP_ID FROM IC01.PH_PUTGL WHERE %s ORDER BY PUTGL_ID LIMIT 1" % cur_of("PH_PUTGL"))[0][0]
        defect = db.rows("SELECT I_ZUVO, I_DEF FROM IPI0.I_DEF ORDER BY I_ZUVO, I_DEF LIMIT 1")[0]
        selection = {"$type": "array", "elem": "variant", "bounds": [[1, 1], [1, 2]],
                     "items": [[zuvo, b64(key_bytes)]]}
        file_key = [3, zuvo, 12, b64(key_bytes), 3, int(n_file)]

        def snapshot():
            counts = [db.rows("SELECT COUNT(*) FROM %s" % t)[0][0] for t in COUNTED]
            own = [sorted(db.rows("SELECT * FROM IPI0.%s WHERE I_ZUVO = %d" % (t, zuvo))) for t in OWN_ROWS]
            document = db.rows("SELECT LENGTH(DOCUMENT) FROM IPI0.I_FILE WHERE I_ZUVO = %d AND N = %s"
                               % (zuvo, n_file))
            return counts, own, document

        async def delta_of(c):
            """A provider over the structure's row and a delta that renames it."""
            provider = await c.result("ProviderRequest2", "I_ZUVO", "I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
                                      % (zuvo, today.isoformat(), today.isoformat()))
            answer = await c.result("AS_GetRecords", provider, -1, None, 3, "", {"$type": "empty"})
            _, fields, rows = read_packet(packet_bytes(answer["result"]))
            check(len(rows) == 1, "%s: the provider reads the structure's row" % engine)
            changed = ["unassigned"] * len(fields)
            changed[[f["name"] for f in fields].index("N_ZUVO")] = "чужое"
            return provider, b64(write_delta(fields, [(0, rows[0][1]), (1, changed)]))

        ups = None

        async def cases(c):
            """Every write and server-wide change a client can ask for: (operation, its
            arguments, whom it needs)."""
            provider, delta = await delta_of(c)
            check(await c.result("StartDocumentSave") == 0 and await c.result("PushDocumentData", "abc") == 3,
                  "%s: a document is pushed (a session's own buffer)" % engine)
            return [
                ("ExecuteSQL", ["UPDATE IPI0.I_ZUVO SET N_ZUVO = 'чужое' WHERE I_ZUVO = %d" % zuvo], "edit"),
                ("ExecuteSQLParams", ["DELETE FROM IPI0.I_DEF WHERE I_ZUVO = :Z", [3, zuvo]], "edit"),
                ("AS_ApplyUpdates", [provider, delta, 0], "edit"),
                ("AS_Execute", [provider, "DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO = %d" % zuvo], "edit"),
                ("RegisterEvent", [1010, date_arg(today), "save", None], "edit"),
                ("LogDataChange", [delta, "I_ZUVO", 1010, zuvo], "edit"),
                ("DeleteCards", [selection], "edit"),
                ("SetDateOverForZuvo", [zuvo, date_arg(yesterday), date_arg(yesterday), True], "edit"),
                ("SetDateOverForRecords", [zuvo, date_arg(yesterday), date_arg(yesterday), False, "I_PS"], "edit"),
                ("DuplicateData", ["IPI0.I_PS", zuvo, date_arg(yesterday)], "edit"),
                ("DeleteNotMatchingRecords", [zuvo, b64(bytes(13)), date_arg(today)], "edit"),
                ("DeleteNotMatchingDefects", [zuvo, b64(bytes(13))], "edit"),
                ("DeleteNotMatchingVolumes", [zuvo, b64(bytes(13))], "edit"),
                ("InsertThisDefect", [zuvo, 1, 1, int(defect[0]), int(defect[1])], "edit"),
                ("ELDEF_CheckAndUpdate", [98765, 123450000000000.0], "edit"),
                ("UpdateHG_ZUVO", [zuvo], "edit"),
                ("CreateZuvoDefaultData", [zuvo, 10, b64(key_bytes), date_arg(today)], "edit"),
                ("BigBridgeAutoSplit", [zuvo, b64(key_bytes)], "edit"),
                ("BigBridgeSetSplitData", [zuvo, b64(key_bytes), 1, 1, 1, 5.0], "edit"),
                ("CommitDocument", ["IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", file_key, "DOCUMENT"], "edit"),
                ("UpdatePRED_UPM", [str(pred), ups, 999], "edit"),
                ("RestoreSavedHistory", [selection, date_arg(yesterday), 1], "edit"),
                ("set_ChangeLogEnabled", [False], "admin"),
                ("set_DebugLogEnabled", [False], "admin"),
                ("DebugLogClear", [], "admin"),
                ("InstallUpdates", ["setup.exe"], "admin"),
            ]

        ups = b64(write_packet([("UP_ID", 3), ("CHECKED", 3), ("KMN", 3), ("KMK", 3)], [[int(up), 1, 3, 9]]))

        async def refused(c, who, method, args, text):
            before, log = snapshot(), read_log()
            answer = await c.call(method, *args)
            error = answer.get("error", {})
            check(error.get("code") == -32000 and error.get("message") == text % method
                  and error.get("data", {}).get("class") == "EAccessDenied",
                  "%s: %s's %s is refused: %s" % (engine, who, method, error.get("message")))
            after = snapshot()
            check(after == before, "%s: and nothing changed%s" % (engine, "" if after == before else ": %s" % [
                (b, a) for b, a in zip(before, after) if b != a]))
            # The server goes on writing its steps into the debug log; what was there stays.
            check(read_log().startswith(log), "%s: the debug log keeps its lines" % engine)

        # The viewer: refused everything on the list, reads on.
        ws, viewer = await login(url, VIEWER)
        for method, args, need in await cases(viewer):
            await refused(viewer, "the viewer", method, args, EDIT_REFUSED if need == "edit" else ADMIN_REFUSED)
        # A document whose build keeps its results for everyone (the score calculation),
        # by name and as a document object; a statement that only reads is built.
        scores = db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL")
        name = "Подсчет балльности"
        refused_doc = ("Ошибка во время выполнения задачи %s:\r\nДокумент \"%s\" недоступен: недостаточно прав для "
                       "изменения данных (пользователь с правом просмотра)" % (name, name))
        answer = await viewer.call("RequestDocument", name, selection)
        check(answer.get("error", {}).get("message") == refused_doc,
              "%s: the viewer's score calculation is refused: %s" % (engine, answer.get("error")))
        docs = (await viewer.result("Objects", await viewer.result("InitializeDocuments")))["id"]
        calculation = (await viewer.result("#%d.Documents" % docs, 21))["id"]
        check(await viewer.result("#%d.Caption" % calculation) == name, "%s: kind 21 is the calculation" % engine)
        answer = await viewer.call("#%d.CreateDocument" % calculation, selection, None, 1)
        check(answer.get("error", {}).get("message") == refused_doc,
              "%s: and as a document object: %s" % (engine, answer.get("error")))
        check(db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL") == scores, "%s: no score is kept" % engine)
        await viewer.result("RequestDocument", "Ведомость оценок текущих", selection)
        for _ in range(3000):
            if await viewer.result("ThreadProgress") == -9999:
                break
            await asyncio.sleep(0.01)
        check((await viewer.call("ThreadResult")).get("result") is not None,
              "%s: the viewer's statement is built" % engine)
        check(await viewer.result("GetSQLValue", "SELECT N_ZUVO FROM IPI0.I_ZUVO I_ZUVO WHERE I_ZUVO = %d AND %s"
                                  % (zuvo, cur)) != "чужое"
              and await viewer.result("ChangeLogEnabled") is True and await viewer.result("DebugLogEnabled") is True,
              "%s: the viewer's session goes on; the structure, the switches as they were" % engine)
        await ws.close()

        # What the viewer is told of the database: the clients' login, no secret of anyone's.
        ws, viewer = await login(url, VIEWER)
        info = (await viewer.result("RequestUserInfo", "", "", 0, "", "", 0, "", False))["out"]
        info_ex = (await viewer.result("RequestUserInfoEx", {}, "", "", ""))["out"]
        told = [info["UserName"], info["UserPassword"], info_ex["DBLogin"], info_ex["DBPassword"]]
        want = ["", ""] * 2 if engine == "SQLite" else list(CLIENT_LOGIN) * 2
        check(told == want, "%s: the viewer is told the clients' database login: %s" % (engine, told))
        text = json.dumps([info, info_ex], ensure_ascii=False)
        for secret in (PASSWORD, DATABASE_PASSWORD, VIEWER[1], EDITOR[1]):
            check(secret not in text, "%s: and not the secret %r" % (engine, secret))
        await ws.close()
        if engine == "PostgreSQL":
            # The clients' login reads the register and nothing more: not the users'
            # password hashes, no writes, no programs of the database server.
            client = " ".join(p for p in db.conninfo.split() if not p.startswith("user=")) + " user=" + CLIENT_LOGIN[0]
            check(int(psql(client, "SELECT COUNT(*) FROM ipi0.i_zuvo")) > 0,
                  "%s: the clients' login reads the register" % engine)
            for sql in ("SELECT COUNT(*) FROM ipi0.i_users", "DELETE FROM ipi0.i_zuvo",
                        "UPDATE ipi0.i_zuvo SET n_zuvo = 'x'", "CREATE TABLE ipi0.x (a int)",
                        "COPY (SELECT 1) TO PROGRAM 'true'", "SELECT pg_read_file('/etc/hostname')"):
                try:
                    psql(client, sql)
                    denied = False
                except subprocess.CalledProcessError as e:
                    denied = "permission denied" in e.stderr or "must be" in e.stderr
                check(denied, "%s: the clients' login may not: %s" % (engine, sql))
        # ... nor with the server's database password: the two are apart.
        for value in set([str(x) for x in info.values()] + [str(x) for x in info_ex.values()] + [DATABASE_PASSWORD]):
            async with websockets.connect(url, max_size=None) as ws:
                answer = await Client(ws).result("ConnectAs", "admin", value, "10.20.30.91", "e2e-rights")
                check(answer["items"][0] == 0, "%s: the administrator's login with %r fails" % (engine, value))

        # The editor: writes go through, server-wide changes do not.
        ws, editor = await login(url, EDITOR)
        all_cases = await cases(editor)
        for method, args, need in all_cases:
            if need == "admin":
                await refused(editor, "the editor", method, args, ADMIN_REFUSED)
        provider, delta = next(args[:2] for m, args, _ in all_cases if m == "AS_ApplyUpdates")
        applied = await editor.result("AS_ApplyUpdates", provider, delta, 0)
        check(applied["out"]["ErrorCount"] == 0
              and db.rows("SELECT N_ZUVO FROM IPI0.I_ZUVO I_ZUVO WHERE I_ZUVO = %d AND %s" % (zuvo, cur)) == [("чужое",)],
              "%s: the editor's delta (the one the viewer was refused) renames the structure" % engine)
        await editor.result("DeleteCards", selection)
        check(sum(int(db.rows("SELECT COUNT(*) FROM IPI0.%s WHERE I_ZUVO = %d" % (t, zuvo))[0][0])
                  for t in OWN_ROWS) == 0, "%s: the editor deletes the structure" % engine)
        await ws.close()

        # The administrator: the server-wide switches.
        ws, admin = await login(url, ("admin", PASSWORD, 30))
        await admin.result("set_ChangeLogEnabled", False)
        check(await admin.result("ChangeLogEnabled") is False, "%s: the administrator switches the change log off"
              % engine)
        await admin.result("DebugLogClear")
        check(b"a line of the administrator's" not in read_log(), "%s: and clears the debug log" % engine)
        doc = await admin.result("rpc.discover")
        need = {m["name"]: m["x-session"] for m in doc["methods"]}
        check(need["DeleteCards"] == "editor" and need["AS_ApplyUpdates"] == "editor"
              and need["DebugLogClear"] == "administrator" and need["set_ChangeLogEnabled"] == "administrator"
              and need["GetSQLValue"] == "admitted" and need["ChangeLogEnabled"] == "any",
              "%s: rpc.discover says which status each needs" % engine)
        await ws.close()

    return scenario


def main():
    if engine_wanted("PostgreSQL") and os.environ.get("ZUVO_TEST_PG"):
        # The clients' role, as a deployment makes it (README): a login and nothing else;
        # the server gives it its reads at start.
        psql(os.environ["ZUVO_TEST_PG"], "DO $$ BEGIN CREATE ROLE %s LOGIN; EXCEPTION WHEN duplicate_object THEN "
                                          "NULL; END $$" % CLIENT_LOGIN[0])
    run_on_both_engines(sys.argv[1], PASSWORD, "rights", scenario_on, "e2e rights",
                        settings="[DebugLog]\nOperate=Да\nFileName=debug.txt\n[Database]\nClientLogin=%s\n"
                                 "ClientPassword=%s\n" % CLIENT_LOGIN)


if __name__ == "__main__":
    main()
