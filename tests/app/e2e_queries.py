#!/usr/bin/python3
"""Queries on the user's selection of structures, end to end, by a WebSocket client that
is not ours (python3-websockets), on the demo data of a local-mode server, on SQLite and
on PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- QueryExecuteUser with a selection of demo structures (a row without a version key
  among them) answers exactly their rows, as the database has them, for a text written
  against TEMPO.IL_JULY; the selection is left in IPI0.I_USER_EXT as the user's
  selection 0, the user's other selections are gone and other users' rows stay;
- its text is rewritten line by line, also when its lines end with LF alone;
- QueryExecuteUser_P and CreateTempTable fill the selection the same way and answer
  null and an empty text;
- an empty or Null selection answers Empty and leaves I_USER_EXT alone;
- a 1-based array in which no row carries a version key fails with the no-data text
  naming the session's date (and leaves the user without a selection); a 0-based one
  gives an empty selection;
- a failing statement reaches the client and the error report names QueryExecuteUser
  (also for QueryExecuteUser_P) with the rewritten text as the last query;
- DeleteTempTable drops the user's own work table of TEMPO (its name ending with the
  user's number) and refuses another user's, the register's and the selection
  placeholder, which stay.

Usage: e2e_queries.py <zuvo-server executable>
"""
import base64
import datetime
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet

PASSWORD = "demo-pw-queries"
OTHER_USER = 777
NO_DATA = "Нет данных по выбранным объектам на 15 мар 2024 г."
ROWS = ("SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.C_ZUVO, COALESCE(Z.GODR, -1) AS GODR\r\n"
        "FROM IPI0.I_ZUVO Z, TEMPO.IL_JULY IL\r\n"
        "WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO\r\n"
        "ORDER BY Z.I_ZUVO, Z.H_I_ZUVO")



def selection_array(keys, low=1):
    """A structure-id array: rows from `low`, columns 1 and 2 (I_ZUVO, H_I_ZUVO as
    bytes, or None for a row without a version key)."""
    items = [[int(z), None if h is None else {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(h)).decode()}]
             for z, h in keys]
    return {"$type": "array", "elem": "variant", "bounds": [[low, low + len(items) - 1], [1, 2]], "items": items}


def packet_rows(answer):
    _, fields, rows = read_packet(as_bytes(answer))
    out = []
    for _, values in rows:
        out.append(tuple(v.hex() if isinstance(v, bytes) else str(int(v)) if isinstance(v, float) else str(v)
                         for v in values))
    return [f["name"] for f in fields], out


def tempo_tables(db):
    """The tables of schema TEMPO, by the database's own catalogue."""
    if isinstance(db, SqliteDb):
        rows = db.rows("SELECT name FROM TEMPO.sqlite_master WHERE type = 'table'")
    else:
        rows = db.rows("SELECT table_name FROM information_schema.tables WHERE table_schema = 'tempo'")
    return {r[0].upper() for r in rows}


def user_ext(db):
    return sorted(db.rows("SELECT USER_ID, I_ZUVO, %s, MODIFIER FROM IPI0.I_USER_EXT" % db.hex("H_I_ZUVO")))


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        current = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE DATE_ND <= '%s' AND DATE_KD > '%s' "
                          "ORDER BY I_ZUVO LIMIT 3" % (db.hex("H_I_ZUVO"), today, today))
        older = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE DATE_KD <= '%s' ORDER BY I_ZUVO LIMIT 1"
                        % (db.hex("H_I_ZUVO"), today))
        check(len(current) == 3 and len(older) == 1, "%s: the demo data has current and older versions" % engine)
        chosen = current + older
        expected = sorted(r for z, h in chosen for r in db.rows(
            "SELECT I_ZUVO, %s, C_ZUVO, COALESCE(GODR, -1) FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND %s = '%s'"
            % (db.hex("H_I_ZUVO"), z, db.hex("H_I_ZUVO"), h)))
        check(len(expected) == 4, "%s: the database has the four chosen versions" % engine)

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.70", "e2e-queries")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            user = await a.result("UserID")
            # Rows of another user, and another selection of this user.
            for who, modifier in ((OTHER_USER, 0), (user, 5)):
                await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                                             "SELECT %d, I_ZUVO, H_I_ZUVO, %d FROM IPI0.I_ZUVO WHERE I_ZUVO = %s"
                               % (who, modifier, current[0][0]))
            others = [r for r in user_ext(db) if r[0] == str(OTHER_USER)]
            check(others and any(r[0] == str(user) and r[3] == "5" for r in user_ext(db)),
                  "%s: another user's rows and the user's selection 5 are in place" % engine)

            # The selection's rows, and what is left in I_USER_EXT.
            keys = chosen[:2] + [(chosen[2][0], None)] + chosen[2:]
            names, got = packet_rows(await a.result("QueryExecuteUser", ROWS, selection_array(keys)))
            check(names == ["I_ZUVO", "H_I_ZUVO", "C_ZUVO", "GODR"], "%s: the packet has the text's columns" % engine)
            check(sorted(got) == expected, "%s: QueryExecuteUser answers exactly the selected versions: %s"
                  % (engine, got))
            selection = sorted([(str(user), z, h, "0") for z, h in chosen] + others)
            check(user_ext(db) == selection, "%s: I_USER_EXT holds the user's selection 0 (rows with a key), "
                                             "not the user's selection 5, and the other user's rows" % engine)

            # A text with LF line ends is rewritten line by line: the selection number
            # after "AND MODIFIER=" ends at its line.
            _, got = packet_rows(await a.result(
                "QueryExecuteUser",
                "SELECT I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = %d AND MODIFIER=5\nORDER BY I_ZUVO DESC" % user,
                selection_array(chosen)))
            check([int(r[0]) for r in got] == sorted((int(z) for z, _ in chosen), reverse=True),
                  "%s: a text with LF line ends reads selection 0 and keeps its ORDER BY" % engine)

            # Empty and Null leave the selection alone.
            for empty in ({"$type": "empty"}, None):
                answer = await a.result("QueryExecuteUser", ROWS, empty)
                check(answer == {"$type": "empty"}, "%s: QueryExecuteUser of %s answers Empty" % (engine, empty))
            check(user_ext(db) == selection, "%s: and leaves I_USER_EXT alone" % engine)

            # QueryExecuteUser_P and CreateTempTable fill the selection too.
            check(await a.result("QueryExecuteUser_P", ROWS, selection_array(chosen[:1])) is None,
                  "%s: QueryExecuteUser_P answers null" % engine)
            check(user_ext(db) == sorted([(str(user), chosen[0][0], chosen[0][1], "0")] + others),
                  "%s: QueryExecuteUser_P filled the selection" % engine)
            check(await a.result("CreateTempTable", selection_array(chosen[1:3])) == "",
                  "%s: CreateTempTable answers an empty text" % engine)
            check(user_ext(db) == sorted([(str(user), z, h, "0") for z, h in chosen[1:3]] + others),
                  "%s: CreateTempTable filled the selection" % engine)

            # No version key in a 1-based array: no current data at the session's date.
            await a.result("set_CurrentDate", "15.03.2024")
            for op, args in (("QueryExecuteUser", (ROWS,)), ("CreateTempTable", ())):
                e = (await a.call(op, *args, selection_array([(current[0][0], None), (current[1][0], None)])))
                check(e.get("error", {}).get("message") == NO_DATA, "%s: %s without a version key: %s"
                      % (engine, op, e.get("error")))
                check(user_ext(db) == others, "%s: and the user has no selection left" % engine)
            await a.result("set_CurrentDate", today)
            _, got = packet_rows(await a.result("QueryExecuteUser", ROWS, selection_array([(current[0][0], None)], 0)))
            check(got == [], "%s: a 0-based array without a version key gives an empty selection" % engine)

            # A failing statement: its error, and the report under QueryExecuteUser's name.
            for op in ("QueryExecuteUser", "QueryExecuteUser_P"):
                e = await a.call(op, "SELECT NO_SUCH_COLUMN FROM TEMPO.IL_JULY", selection_array(chosen))
                check("error" in e, "%s: %s of a bad statement fails" % (engine, op))
                report = await a.result("GetLastError")
                check("Метод: QueryExecuteUser\r\n" in report, "%s: %s reports under QueryExecuteUser" % (engine, op))
                check("SELECT NO_SUCH_COLUMN FROM (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%d AND MODIFIER=0)"
                      % user in report, "%s: with the rewritten text as the last query" % engine)
            check(await a.result("UserID") == user, "%s: the session goes on" % engine)

            # DeleteTempTable drops the caller's own work tables of TEMPO alone (named
            # with the user's number at the end); another user's, the register's and the
            # selection placeholder are refused and stay.
            own, foreign = "W_E2E%d" % user, "W_E2E%d" % OTHER_USER
            for t in (own, foreign):
                await a.result("ExecuteSQL", "CREATE TABLE TEMPO.%s (A INTEGER)" % t)
            check({own, foreign} <= tempo_tables(db), "%s: two work tables in TEMPO" % engine)
            zuvo_rows = db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO")
            for name in ("TEMPO." + foreign, foreign.lower(), "IPI0.I_ZUVO", "I_ZUVO", "IL_JULY", "TEMPO.IL_JULY"):
                e = await a.call("DeleteTempTable", name)
                message = e.get("error", {}).get("message", "")
                check(message.startswith("Удалить можно только свою рабочую таблицу схемы TEMPO") and name in message,
                      "%s: DeleteTempTable of %s is refused: %s" % (engine, name, e))
            check({own, foreign, "IL_JULY"} <= tempo_tables(db) and db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO") ==
                  zuvo_rows, "%s: and every one of them stays" % engine)
            check(await a.result("DeleteTempTable", "TEMPO." + own) is True, "%s: the user's own table is dropped"
                  % engine)
            check(own not in tempo_tables(db) and foreign in tempo_tables(db), "%s: it alone is gone" % engine)
            check(await a.result("DeleteTempTable", own) is False, "%s: a table that is not there drops nothing"
                  % engine)
            await a.result("ExecuteSQL", "DROP TABLE TEMPO.%s" % foreign)
            check(await a.result("UserID") == user, "%s: the session goes on" % engine)

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "queries", scenario_on, "e2e queries")


if __name__ == "__main__":
    main()
