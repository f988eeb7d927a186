#!/usr/bin/python3
"""Preferences over the wire, by a WebSocket client that is not ours (python3-websockets),
on the demo data of a local-mode server, on SQLite and on PostgreSQL (ZUVO_TEST_PG names
the server). The administrator adds a viewer (status 10) and an editor (status 20).

- rows: the viewer tries to write, through the preference rows, what is no preference
  of his: his own status in IPI0.I_USERS (to come back as an administrator), his rows
  of IPI0.I_SESSIONS, the exports of IPI0.I_EXPORTS (to point his at another user's
  file), works of IPI0.WORKDEF, his selections; and to read his own row of I_USERS
  (its password hash). Each is refused in the system's words, the tables hold what
  they held (read with our own SQL), and logged in again he is still a viewer whose
  writes are refused. His honest preference rows (I_PREF_ECONOMICS, I_PREF_REGWORKS,
  the desktop's) are written, changed and read back; the administrator's common row too;
- addresses: the administrator keeps addresses with a user name and password in the
  common profile (the documentation service's, the outside web system's, the works
  service's) and reads them back whole; the viewer and the editor read them without the
  credentials, and so an address of their own profile; a value without credentials
  reads as it is;
- common: sessions open before the administrator changes a common preference read the
  new value at their next question; a second administrator's session opened before
  the change does not put the old value back when it writes another key; two sessions
  of one user see each other's own preferences, and neither loses the other's.

Usage: e2e_preferences.py <zuvo-server executable>
"""
import asyncio
import json
import os
import sys
import xml.etree.ElementTree as ET

import websockets

from e2e_common import Client, SqliteDb, check, family_wanted, run_on_both_engines
from e2e_rights import password_hash

PASSWORD = "demo-pw-prefs"
VIEWER = ("viewer", "look-only-5", 10, 50)
EDITOR = ("editor", "edit-only-6", 20, 51)
NOT_PREFERENCES = "Таблица IPI0.%s не является таблицей настроек пользователя"
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"


def error_of(answer):
    assert "error" in answer and "result" not in answer, answer
    return answer["error"]["message"]


def number(value):
    """A number of the wire: plain, or tagged (an integral double, currency as text)."""
    return float(value["value"] if isinstance(value, dict) else value)


def matrix(names, values):
    """The preference row as SetUserPreferences takes it: row 0 the names, row 1 the values."""
    return {"$type": "array", "elem": "variant", "bounds": [[0, 1], [0, len(names) - 1]],
            "items": [list(names), list(values)]}


async def login(url, user, host="e2e-prefs"):
    name, password, status, _ = user
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    items = (await c.result("ConnectAs", name, password, "10.20.30.91", host))["items"]
    check(items[0] == 2 and items[2] == status, "%s logs in with status %d: %s" % (name, status, items))
    return ws, c


async def admin_with_users(url):
    ws, admin = await login(url, ("admin", PASSWORD, 30, None))
    for name, password, status, uid in (VIEWER, EDITOR):
        await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                           "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, %d, 1, "
                           "0, '%s', 0, 0)" % (uid, password_hash(password), name, status, name))
    return ws, admin


def rows_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        vid = VIEWER[3]
        ws, admin = await admin_with_users(url)
        # An export of the viewer's and one of the editor's, a desktop row of the viewer's.
        await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_EXPORTS (EXPORT_ID, USER_ID, NAME, FILENAME, FILECOUNT) "
                           "VALUES (901, %d, 'своя', 'exp_own', 1)" % vid)
        await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_EXPORTS (EXPORT_ID, USER_ID, NAME, FILENAME, FILECOUNT) "
                           "VALUES (902, %d, 'чужая', 'exp_other', 1)" % EDITOR[3])
        zuvo = db.rows("SELECT MIN(I_ZUVO) FROM IPI0.I_ZUVO")[0][0]
        await admin.result("ExecuteSQL", "INSERT INTO IPI0.I_DESKTOP (USER_ID, I_ZUVO, N_ZUVO, D_DESC) "
                           "VALUES (%d, %s, '1', 'до')" % (vid, zuvo))
        vws, viewer = await login(url, VIEWER)

        def snapshot():
            return [sorted(db.rows("SELECT * FROM IPI0.I_USERS WHERE USER_ID = %d" % vid)),
                    sorted(db.rows("SELECT SESSION_ID, USER_ID, USER_LOGIN, USER_LOGOUT, HOST_NAME, IP_ADDRESS "
                                   "FROM IPI0.I_SESSIONS")),
                    sorted(db.rows("SELECT * FROM IPI0.I_EXPORTS")),
                    sorted(db.rows("SELECT * FROM IPI0.WORKDEF")),
                    sorted(db.rows("SELECT USER_ID, I_ZUVO, MODIFIER FROM IPI0.I_USER_EXT"))]

        before = snapshot()
        check(before[0] and any(r[1] == str(vid) for r in before[1]),
              "%s: the viewer's user row and session row are there" % engine)
        attempts = [
            ("I_USERS", ["STATUS_ID"], [30]),
            ("i_users ", ["STATUS_ID", "BLOCKED"], [30, 0]),
            ("I_SESSIONS", ["USER_LOGOUT", "IP_ADDRESS"], [None, "1.2.3.4"]),
            ("I_EXPORTS", ["FILENAME"], ["exp_other"]),
            ("WORKDEF", ["C_DEF", "C_RWORK"], [1, 2]),
            ("I_USER_EXT", ["I_ZUVO", "MODIFIER"], [int(zuvo), 0]),
        ]
        for table, names, values in attempts:
            answer = await viewer.call("SetUserPreferences", matrix(names, values), vid, table)
            check(error_of(answer) == NOT_PREFERENCES % table.strip().upper(),
                  "%s: the viewer's row of %s is refused: %s" % (engine, table, answer.get("error")))
        for table in ("I_USERS", "I_SESSIONS"):
            answer = await viewer.call("GetUserPreferences", vid, table)
            check(error_of(answer) == NOT_PREFERENCES % table and "pbkdf2" not in json.dumps(answer),
                  "%s: the viewer is refused reading his row of %s: %s" % (engine, table, answer.get("error")))
        check(snapshot() == before, "%s: the users, sessions, exports, works and selections are unchanged" % engine)
        check(db.rows("SELECT STATUS_ID FROM IPI0.I_USERS WHERE USER_ID = %d" % vid) == [("10",)],
              "%s: the viewer's status is 10" % engine)
        await vws.close()

        # Logged in again he is a viewer still, and his writes are refused.
        vws, viewer = await login(url, VIEWER)
        answer = await viewer.call("ExecuteSQL", "UPDATE IPI0.I_USERS SET STATUS_ID = 30 WHERE USER_ID = %d" % vid)
        check(error_of(answer) == EDIT_REFUSED % "ExecuteSQL",
              "%s: the viewer's own SQL is refused after his new login" % engine)

        # His honest preference rows.
        economics = ["UNFORESEEN_COSTS", "OVERHEAD_CHARGES", "PLAN_STOCK", "TERRITORIAL_FACTOR", "SCALE_FACTOR"]
        await viewer.result("SetUserPreferences", matrix(economics, [10, 17, 10, 1, 26]), vid, "I_PREF_ECONOMICS")
        await viewer.result("SetUserPreferences", matrix(["PLAN_STOCK", "SCALE_FACTOR"], [12.5, 30]), vid,
                            "i_pref_economics")
        stored = db.rows("SELECT UNFORESEEN_COSTS, OVERHEAD_CHARGES, PLAN_STOCK, TERRITORIAL_FACTOR, SCALE_FACTOR "
                         "FROM IPI0.I_PREF_ECONOMICS WHERE USER_ID = %d" % vid)
        check(len(stored) == 1 and [float(v) for v in stored[0]] == [10, 17, 12.5, 1, 30],
              "%s: the viewer's economic factors are written and changed: %s" % (engine, stored))
        back = await viewer.result("GetUserPreferences", vid, "I_PREF_ECONOMICS")
        check(back["items"][0] == economics and [number(v) for v in back["items"][1]] == [10, 17, 12.5, 1, 30],
              "%s: and read back: %s" % (engine, back))
        await viewer.result("SetUserPreferences", matrix(["C_RWORK"], [77]), vid, "I_PREF_REGWORKS")
        check(db.rows("SELECT C_RWORK FROM IPI0.I_PREF_REGWORKS WHERE USER_ID = %d" % vid) == [("77",)],
              "%s: the viewer's regular work is written" % engine)
        await viewer.result("SetUserPreferences", matrix(["D_DESC"], ["после"]), vid, "I_DESKTOP")
        check(db.rows("SELECT I_ZUVO, D_DESC FROM IPI0.I_DESKTOP WHERE USER_ID = %d" % vid) == [(zuvo, "после")],
              "%s: the viewer's desktop row is written" % engine)
        # Another user's row stays out of his reach.
        answer = await viewer.call("SetUserPreferences", matrix(["SCALE_FACTOR"], [1]), EDITOR[3], "I_PREF_ECONOMICS")
        check(error_of(answer) == "Нет прав на изменение настроек пользователя %d" % EDITOR[3],
              "%s: the editor's row is refused to the viewer" % engine)
        # The administrator's common row.
        await admin.result("SetUserPreferences", matrix(economics, [1, 2, 3, 4, 5]), 0, "I_PREF_ECONOMICS")
        stored = db.rows("SELECT SCALE_FACTOR FROM IPI0.I_PREF_ECONOMICS WHERE USER_ID = 0")
        check(len(stored) == 1 and float(stored[0][0]) == 5, "%s: the common row is written" % engine)
        answer = await admin.call("SetUserPreferences", matrix(["STATUS_ID"], [10]), 0, "I_USERS")
        check(error_of(answer) == NOT_PREFERENCES % "I_USERS", "%s: the administrator is refused I_USERS" % engine)
        await vws.close()
        await ws.close()
    return scenario


QEL = ("http://qeluser:qel-secret@127.0.0.1:9/qel/service", "http://127.0.0.1:9/qel/service")
WYNWEB = ("https://wyn:wyn%40secret@wynweb.example:8443/app?user=x@y#top", "https://wynweb.example:8443/app?user=x@y#top")
VEXA = ("http://vexa:vexa-secret@127.0.0.1:8/works", "http://127.0.0.1:8/works")
OWN = ("ftp://me:own-secret@files.example/a; http://u:p:q@h.example", "ftp://files.example/a; http://h.example")
PLAIN = "http://127.0.0.1:7/plain/?a=b@c"


def addresses_on(db, engine):
    async def scenario(url, home):
        ws, admin = await admin_with_users(url)
        common = {"UXML_QEL_URL": QEL, "UXML_URL_WYNWEB": WYNWEB, "UXML_VEXASYNCSERVICE": VEXA,
                  "UXML_COMMON2_MAIN": (PLAIN, PLAIN)}
        for key, (whole, _) in common.items():
            await admin.result("SetUserPrefString", key, whole)
        for key, (whole, _) in common.items():
            check(await admin.result("GetUserPrefString", key, "") == whole,
                  "%s: the administrator reads %s whole" % (engine, key))
        for user in (VIEWER, EDITOR):
            uws, c = await login(url, user)
            await c.result("SetUserPrefString", "UXML_MY_LINKS", OWN[0])
            for key, (_, shown) in list(common.items()) + [("UXML_MY_LINKS", OWN)]:
                got = await c.call("GetUserPrefString", key, "")
                check(got.get("result") == shown and "secret" not in json.dumps(got),
                      "%s: the %s reads %s without credentials: %s" % (engine, user[0], key, got))
            await uws.close()
        await ws.close()
    return scenario


def common_on(db, engine):
    async def scenario(url, home):
        profile = os.path.join(home, "UPROFILES", "commonprofile.xml")
        ws, admin = await admin_with_users(url)
        await admin.result("SetUserPrefString", "UXML_QEL_URL", "http://old.example/qel")
        # Sessions open before the change: a viewer, a second administrator's.
        vws, viewer = await login(url, VIEWER)
        bws, admin2 = await login(url, ("admin", PASSWORD, 30, None), "e2e-prefs-2")
        check(await viewer.result("GetUserPrefString", "UXML_QEL_URL", "") == "http://old.example/qel",
              "%s: the viewer reads the old address" % engine)
        check(await admin2.result("GetUserPrefString", "UXML_QEL_URL", "") == "http://old.example/qel",
              "%s: the second administrator's session reads it too" % engine)
        await admin.result("SetUserPrefString", "UXML_QEL_URL", "http://new.example/qel")
        check(await viewer.result("GetUserPrefString", "UXML_QEL_URL", "") == "http://new.example/qel",
              "%s: the viewer's session reads the new address at its next question" % engine)
        check(await admin2.result("GetUserPrefString", "UXML_QEL_URL", "") == "http://new.example/qel",
              "%s: so does the second administrator's session" % engine)
        # The second administrator writes another key: the first one's change stays.
        await admin2.result("SetUserPrefString", "UXML_URL_WYNWEB", "http://wyn.example/")
        kept = {e.tag: e.text for e in ET.parse(profile).getroot()}
        check(kept.get("UXML_QEL_URL") == "http://new.example/qel" and
              kept.get("UXML_URL_WYNWEB") == "http://wyn.example/",
              "%s: the common profile holds both changes: %s" % (engine, kept))
        check(await admin.result("GetUserPrefString", "UXML_URL_WYNWEB", "") == "http://wyn.example/",
              "%s: the first administrator's session reads the second one's change" % engine)
        # The viewer's own preferences in two sessions of his.
        v2ws, viewer2 = await login(url, VIEWER, "e2e-prefs-3")
        await viewer.result("SetUserPrefString", "UXML_TREE_ORDER", "3;1;2")
        check(await viewer2.result("GetUserPrefString", "UXML_TREE_ORDER", "") == "3;1;2",
              "%s: the viewer's second session reads his first one's change" % engine)
        await viewer2.result("SetUserPrefString", "UXML_BOOK_PERIOD", "6")
        own = {e.tag: e.text for e in ET.parse(os.path.join(home, "UPROFILES", "uprofile%d.xml" % VIEWER[3]))
               .getroot()}
        check(own.get("UXML_TREE_ORDER") == "3;1;2" and own.get("UXML_BOOK_PERIOD") == "6",
              "%s: his profile holds both changes: %s" % (engine, own))
        check(await viewer.result("GetUserPrefString", "UXML_BOOK_PERIOD", "") == "6",
              "%s: and his first session reads the second one's" % engine)
        # A viewer writes no common preference.
        await viewer.result("SetUserPrefString", "UXML_QEL_URL", "http://viewer.example/")
        check(await admin.result("GetUserPrefString", "UXML_QEL_URL", "") == "http://new.example/qel",
              "%s: the viewer's write of a common preference changes nothing" % engine)
        for c in (v2ws, bws, vws, ws):
            await c.close()
    return scenario


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: e2e_preferences.py <zuvo-server executable>")
    for family, scenario_on, title in (("rows", rows_on, "Preference rows"),
                                       ("addresses", addresses_on, "Addresses in preferences"),
                                       ("common", common_on, "Common preferences")):
        if family_wanted(family):
            run_on_both_engines(sys.argv[1], PASSWORD, "prefs-%s" % family, scenario_on, title)


if __name__ == "__main__":
    main()
