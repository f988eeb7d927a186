#!/usr/bin/python3
"""The data checks end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- CheckData answers the exact text of the first rule a record breaks, an empty text for
  a record that breaks none and for a table that has no check, and checks the record
  recNo names (counted from 1);
- the rules that read the database see the demo structure's tracks;
- a record the check cannot read (a field missing, bytes that are no packet) is answered
  "Ошибка при проверке данных", never with an error.

Usage: e2e_checks.py <zuvo-server executable>
"""
import base64
import datetime
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import write_delta

PASSWORD = "demo-pw-checks"
INT, FLOAT, TEXT = 3, 6, 24
INSERTED = 2
FAILED = "Ошибка при проверке данных"

SUPPORT = {"N_DET": 1, "GODP": 1960, "C_KONST": 1, "C_TIP_OP": 1, "H": 10.0, "H_F": 2.0}
SUPPORT_HEIGHT = "Проверьте высоту опоры.\r\nОна должена быть больше 0."
SUPPORT_YEAR = "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года."
SUPPORT_NUMBER = "Проверьте номер опоры - \r\nзначение не должно быть отрицательным."
TRACK = "Проверьте идентификатор пути - \r\n- указанный путь на сооружении не найден!"
BRIDGE_PIPE_YEAR = ("Проверьте год постройки моста-трубы.\r\nОн должен быть указан в пределах\r\nот 1940 до текущего "
                    "года.")


def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def packet(*records):
    """A delta of inserted records (dicts of the same names); a float is a FLOAT field,
    a text a TEXT field, anything else an INTEGER field."""
    names = list(records[0])
    fields = []
    for n in names:
        v = next((r[n] for r in records if r[n] is not None), 0)
        fields.append({"name": n, "type": FLOAT if isinstance(v, float) else TEXT if isinstance(v, str) else INT,
                       "size": 100 if isinstance(v, str) else 0, "precision": 0})
    return b64(write_delta(fields, [(INSERTED, [r[n] for n in names]) for r in records]))


def changed(base, **changes):
    out = dict(base)
    out.update(changes)
    return out


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        cur = "DATE_ND <= '%s' AND DATE_KD > '%s'" % (today, today)
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.73", "e2e-checks")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)

            async def check_data(table, data, rec_no=1):
                return await a.result("CheckData", table, data, rec_no)

            # Rules of the record: the first broken rule's text, or nothing.
            cases = [
                ("I_OP", [changed(SUPPORT, H=80.0)], 1, SUPPORT_HEIGHT),
                ("I_OP", [changed(SUPPORT, H=79.5)], 1, ""),
                ("i_op", [changed(SUPPORT, N_DET=-1, GODP=1849, H=80.0)], 1, SUPPORT_NUMBER),
                ("I_OP", [SUPPORT, changed(SUPPORT, GODP=1849)], 2, SUPPORT_YEAR),
                ("I_OP", [SUPPORT, changed(SUPPORT, GODP=1849)], 1, ""),
                ("I_MOSTTR", [{"YEARTR": 1939, "L_TR": 20.0, "KOL_OTV": 2, "OTV": 3.0, "C_TYP": 1, "H_NAS": 4.0}], 1,
                 BRIDGE_PIPE_YEAR),
                # A table without a check answers nothing, whatever the record holds.
                ("I_FILE", [changed(SUPPORT, H=80.0)], 1, ""),
                ("", [changed(SUPPORT, H=80.0)], 1, ""),
            ]
            for table, records, rec_no, expected in cases:
                answer = await check_data(table, packet(*records), rec_no)
                check(answer == expected, "%s: CheckData %s record %d: %r" % (engine, table, rec_no, answer))

            # The track rule reads the structure's tracks in the database.
            zuvo, track = db.rows("SELECT P.I_ZUVO, P.PUTGL_ID FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO I WHERE "
                                  "I.I_ZUVO = P.I_ZUVO AND I.H_I_ZUVO = P.H_I_ZUVO AND P.PUTGL_ID IS NOT NULL AND "
                                  "I.SPCSTANP_KOD IS NULL AND I.%s AND P.%s ORDER BY P.I_ZUVO LIMIT 1"
                                  % (cur.replace(" AND DATE_KD", " AND I.DATE_KD"), cur.replace(" AND DATE_KD",
                                                                                              " AND P.DATE_KD")))[0]
            guard = {"I_ZUVO": int(zuvo), "V_KP": 12.0, "ID_PUT": int(track)}
            check(await check_data("I_KONTR", packet(guard)) == "",
                  "%s: a guard rail over the structure's track %s passes" % (engine, track))
            check(await check_data("I_KONTR", packet(changed(guard, ID_PUT=-7))) == TRACK,
                  "%s: a guard rail over a track not on the structure fails" % engine)

            # What the check cannot read is answered with the system's text.
            no_year = {k: v for k, v in SUPPORT.items() if k != "GODP"}
            check(await check_data("I_OP", packet(no_year)) == FAILED, "%s: a missing field" % engine)
            check(await check_data("I_OP", b64(b"not a packet")) == FAILED, "%s: bytes that are no packet" % engine)
            check(await check_data("I_OP", packet(changed(SUPPORT, H=80.0))) == SUPPORT_HEIGHT,
                  "%s: the session goes on checking" % engine)
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "checks", scenario_on, "e2e checks")


if __name__ == "__main__":
    main()
