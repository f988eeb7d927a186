#!/usr/bin/python3
"""Structure trees, the search and the desktop end to end, by a WebSocket client that is
not ours (python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- FindCard with several conditions (railway, position range, kind groups; an operating
  unit and a kind) answers the same structures as the equivalent SQL on the database;
- a field name that is no field of the structures is refused with the system's text
  and changes nothing; a quoted value finds nothing;
- TreeRequest gives every kind of the demo set a tree, with the track links counted
  as the database holds them, with and without `full`; a past version gives null;
- TableTreeRequest lists, through one table module, the tables that hold rows of a
  selection (partial) and every table (full);
- GetLookupData answers a kind's dictionary and refuses a name that is no name;
- the list providers, GetDesktopData, SetZuvoSelection, GetDataForZuvo and
  UpdateDesktopData answer what the database holds, and leave the user's other
  selections alone.

Usage: e2e_structures.py <zuvo-server executable>
"""
import base64
import datetime
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet, write_packet

PASSWORD = "demo-pw-structures"
GROUPS = ["(10, 20, 30, 40, 50, 55, 80, 85, 90, 100)", "(60)", "(110, 120, 130, 140, 150, 160)",
          "(165, 170, 180, 182, 184, 190, 210, 230, 240, 250, 260, 270, 280)", "(10, 110)", "(20, 150)",
          "(40, 140)", "(30, 120, 130)"]
FILLERS = ["PUT", "T_PR", "LOCATION", "GODR", "DAT_EXP", "N_DIST", "C_KP", "GOD_END"]



def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def find_params(conditions, excluded=()):
    """FindParams: conditions (name, value: int or text) in fields 0.., null conditions on
    other columns after them, and the eight kind-group switches."""
    fields, values = [], []
    for i in range(8):
        if i < len(conditions):
            name, value = conditions[i]
            fields.append((name, 24 if isinstance(value, str) else 3))
            values.append(value)
        else:
            fields.append((FILLERS[i], 3))
            values.append(None)
    for g in range(8):
        fields.append(("G%d" % (g + 8), 24))
        values.append("FALSE" if g + 8 in excluded else "TRUE")
    return b64(write_packet(fields, [values]))


def packet_column(answer, name):
    _, fields, rows = read_packet(as_bytes(answer))
    i = [f["name"] for f in fields].index(name)
    return [values[i] for _, values in rows]


def selection_array(rows):
    items = [[int(z), b64(bytes.fromhex(h))] for z, h in rows]
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(items)], [1, 2]], "items": items}


def ids(rows):
    return sorted(int(r[0]) for r in rows)


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        cur = "%s.DATE_ND <= '" + today + "' AND %s.DATE_KD > '" + today + "'"
        base = ("SELECT DISTINCT Z.I_ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S, IC00.DOR D, IC01.PH_PRED P "
                "WHERE Z.C_ZUVO = S.C_ZUVO AND Z.DOR_KOD = D.DOR_KOD AND Z.PRED_ID = P.PRED_ID AND "
                "P.DOR_KOD = D.DOR_KOD AND " + cur % ("P", "P") + " AND " + cur % ("Z", "Z"))
        railway, unit = db.rows("SELECT DOR_KOD, UP_ID FROM IPI0.I_ZUVO WHERE " + cur % ("I_ZUVO", "I_ZUVO")
                                + " ORDER BY I_ZUVO LIMIT 1")[0]
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.71", "e2e-structures")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)

            # The search against the same conditions in SQL.
            cases = [
                ([("DOR_KOD", int(railway)), ("N_MESTO", 10000), ("K_MESTO", 60000)], (10,),
                 " AND Z.DOR_KOD = %s AND (Z.KM*1000+Z.PKT*100+Z.M) BETWEEN 10000 AND 60000 AND Z.C_ZUVO NOT IN %s"
                 % (railway, GROUPS[2])),
                ([("UP_ID", int(unit)), ("C_ZUVO", 110)], (), " AND Z.UP_ID = %s AND Z.C_ZUVO = 110" % unit),
                ([("N_ZUVO", "1"), ("DOR_KOD", int(railway))], (10, 11), " AND Z.N_ZUVO = '1' AND Z.DOR_KOD = %s AND "
                 "Z.C_ZUVO NOT IN %s AND Z.C_ZUVO NOT IN %s" % (railway, GROUPS[2], GROUPS[3])),
            ]
            for conditions, excluded, sql in cases:
                found = await a.result("FindCard", find_params(conditions, excluded))
                expected = ids(db.rows(base + sql))
                check(found["bounds"] == [[1, len(expected)]] and sorted(found["items"]) == expected and expected,
                      "%s: FindCard %s finds the %d structures of the SQL" % (engine, conditions, len(expected)))
            await a.result("CloseFind")
            structures = db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO")
            bad = await a.call("FindCard", find_params([("KM) OR (1=1", 1)]))
            check(bad.get("error", {}).get("message") ==
                  'Условие поиска по полю "KM) OR (1=1": такого поля нет в данных сооружения',
                  "%s: a field that is no field is refused" % engine)
            found = await a.result("FindCard", find_params([("N_ZUVO", "1' OR '1'='1")]))
            check(found["items"] == [] and db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO") == structures,
                  "%s: a quoted value finds nothing and nothing changed" % engine)

            # A tree for every kind of the demo set.
            kinds = db.rows("SELECT C_ZUVO, MIN(I_ZUVO) FROM IPI0.I_ZUVO WHERE " + cur % ("I_ZUVO", "I_ZUVO")
                            + " GROUP BY C_ZUVO ORDER BY C_ZUVO")
            for kind, zuvo in kinds:
                key = db.rows("SELECT %s FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND %s" % (
                    db.hex("H_I_ZUVO"), zuvo, cur % ("I_ZUVO", "I_ZUVO")))[0][0]
                links = db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s AND %s = '%s' AND %s"
                                % (zuvo, db.hex("H_I_ZUVO"), key, cur % ("I_PUT_ZUVO", "I_PUT_ZUVO")))[0][0]
                for full in (False, True):
                    tree = await a.result("TreeRequest", int(zuvo), full, b64(bytes.fromhex(key)))
                    # [tree, kind]: a variant array from 0 travels as a plain list.
                    rows = tree[0]["items"]
                    info = {r[1]: r[2] for r in rows if not r[0].startswith("\t")}
                    check(info.get("I_ZUVO") == "1, 1" and info.get("I_PUT_ZUVO", "").startswith(links + ", "),
                          "%s: kind %s (structure %s, full %s) has its tree, %s track links" % (
                              engine, kind, zuvo, full, links))
            old = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE DATE_KD <= '%s' ORDER BY I_ZUVO LIMIT 1"
                          % (db.hex("H_I_ZUVO"), today))[0]
            check(await a.result("TreeRequest", int(old[0]), False, b64(bytes.fromhex(old[1]))) is None,
                  "%s: a past version has no tree" % engine)

            # The tables of a selection, partial and full, through one table module.
            pick = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE C_ZUVO = 10 AND %s ORDER BY I_ZUVO LIMIT 2"
                           % (db.hex("H_I_ZUVO"), cur % ("I_ZUVO", "I_ZUVO")))
            answer = await a.result("TableTreeRequest", selection_array(pick), False, "")
            provider, partial, number = answer["result"]
            answer = await a.result("TableTreeRequest", selection_array(pick), True, provider)
            _, full, _ = answer["result"]
            part_rows = {r[1]: r[2] for r in partial["items"][1:]}
            full_rows = {r[1]: r[2] for r in full["items"][1:]}
            with_rows = set()
            for table in full_rows:
                if table.startswith("SESS."):
                    continue
                count = db.rows("SELECT COUNT(*) FROM IPI0.%s T WHERE T.I_ZUVO IN (%s)%s" % (
                    table.split(".")[-1], ", ".join(z for z, _ in pick),
                    " AND " + cur % ("T", "T") if db.rows(
                        "SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_NAME = '%s' AND FIELD_NAME = 'DATE_ND'"
                        % table)[0][0] != "0" else ""))[0][0]
                if count != "0":
                    with_rows.add(table)
            check(set(part_rows) == with_rows and all(v == "1, 500" for v in part_rows.values())
                  and set(part_rows) < set(full_rows) and "I_PS" in with_rows,
                  "%s: TableTreeRequest lists the tables with rows of the selection (%s), full all %d" % (
                      engine, ", ".join(sorted(with_rows)), len(full_rows)))
            await a.result("FreeProvider", provider)

            # The allowed values of a coded field.
            kinds_known = db.rows("SELECT COUNT(*) FROM IPI0.S_ZUVO")[0][0]
            values = packet_column(await a.result("GetLookupData", "C_ZUVO", "I_ZUVO"), "VALUE")
            check(len(values) == int(kinds_known), "%s: GetLookupData lists the %s kinds" % (engine, kinds_known))
            bad = await a.call("GetLookupData", "C_ZUVO' OR '1'='1", "I_ZUVO")
            check("не является именем" in bad.get("error", {}).get("message", ""),
                  "%s: GetLookupData refuses a name that is no name" % engine)

            # Lists, the desktop and selections.
            unit_rows = db.rows("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE UP_ID = %s AND %s" % (
                unit, cur % ("I_ZUVO", "I_ZUVO")))
            listed = packet_column(await a.result("AS_DataRequest", "DataSetNAPRProvider", int(unit)), "I_ZUVO")
            check(sorted(listed) == ids(unit_rows), "%s: the operating unit's list" % engine)
            desk = packet_column(await a.result("GetDesktopData", "DataSetNAPRProvider", 10), "I_ZUVO")
            check(sorted(desk) == ids(unit_rows), "%s: GetDesktopData lists the provider's structures" % engine)
            chosen = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE %s ORDER BY I_ZUVO LIMIT 3"
                             % (db.hex("H_I_ZUVO"), cur % ("I_ZUVO", "I_ZUVO")))
            await a.result("SetZuvoSelection", selection_array(chosen[:1]), 3)
            data = packet_column(await a.result(
                "GetDataForZuvo", selection_array(chosen[1:]),
                "SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.DATE_KD > '2100-01-01'", "Z"), "I_ZUVO")
            check(sorted(data) == ids(chosen[1:]), "%s: GetDataForZuvo reads the given structures" % engine)
            await a.result("UpdateDesktopData", b64(write_packet([("I_ZUVO", 3), ("H_I_ZUVO", 12)],
                                                                 [[int(z), bytes.fromhex(h)] for z, h in chosen])))
            user = await a.result("UserID")
            check(ids(db.rows("SELECT I_ZUVO FROM IPI0.I_DESKTOP WHERE USER_ID = %d" % user)) == ids(chosen),
                  "%s: UpdateDesktopData saved the desktop" % engine)
            check(db.rows("SELECT MODIFIER, I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = %d" % user)
                  == [("3", chosen[0][0])], "%s: only the user's own selection 3 is left" % engine)

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "structures", scenario_on, "e2e structures")


if __name__ == "__main__":
    main()
