#!/usr/bin/python3
"""The generic table module end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- TableTreeRequest makes a table module for a selection of one structure; the user's
  other selections (a document's selection 0, another module's) stay as they are;
- a data request on the module answers the structure's current track rows, as the
  database has them (not those of its older versions), with their description;
- a track row edited through the module changes in the database, and with the change log on
  the change log holds the record under a table-edit event (1028);
- the books' deck planks (I_NASTIL) and guard devices (I_OXR) come with every column
  described but the hidden version key, their species read from IPI0.S_MAT_ELEM and their
  property from class 1434 (dictionaries that hold the rows' codes), and only their
  current rows;
- a table name that is no table of the database is refused and changes nothing;
- FreeProvider deletes the module's own selection rows only, and so does a new login of
  the client for a module still open.

Usage: e2e_table_module.py <zuvo-server executable>
"""
import base64
import sys
import datetime

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet, write_delta

PASSWORD = "demo-pw-table-module"



def key_bytes(h):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(h)).decode()}


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        current = "DATE_ND <= '%s' AND DATE_KD > '%s'" % (today, today)
        # A structure with several versions whose current version has track rows.
        bridge, key = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE Z.%s AND Z.I_ZUVO IN (SELECT I_ZUVO FROM "
                              "IPI0.I_ZUVO GROUP BY I_ZUVO HAVING COUNT(*) > 1) AND EXISTS (SELECT 1 FROM "
                              "IPI0.I_PUT_ZUVO P WHERE P.I_ZUVO = Z.I_ZUVO AND P.%s) ORDER BY Z.I_ZUVO LIMIT 1"
                              % (db.hex("Z.H_I_ZUVO"), current, current))[0]
        spans = sorted(int(r[0]) for r in db.rows("SELECT N FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s AND %s"
                                                  % (bridge, current)))
        older = int(db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s" % bridge)[0][0])
        check(spans and older > len(spans), "%s: structure %s has current and older track rows" % (engine, bridge))

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.90", "e2e-table-module")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            user = await a.result("UserID")
            await a.result("set_ChangeLogEnabled", True)
            # A document's selection 0 and another module's selection 77 of the same user.
            for modifier in (0, 77):
                await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                                             "SELECT %d, I_ZUVO, H_I_ZUVO, %d FROM IPI0.I_ZUVO WHERE I_ZUVO <> %s AND "
                                             "%s" % (user, modifier, bridge, current))

            def selections():
                return dict(db.rows("SELECT MODIFIER, COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = %d "
                                    "GROUP BY MODIFIER" % user))

            before = selections()
            selection = {"$type": "array", "elem": "variant", "bounds": [[1, 1], [1, 2]],
                         "items": [[int(bridge), key_bytes(key)]]}
            tree = await a.result("TableTreeRequest", selection, True, "")
            # i_zuvo is a var argument: the answer carries it back beside the result.
            name, _, modifier = tree["result"]
            check(isinstance(name, str) and name.startswith("Drovider"), "%s: TableTreeRequest made %s" % (engine, name))
            after = selections()
            check(after.get("0") == before["0"] and after.get("77") == before["77"],
                  "%s: the user's other selections stay: %s" % (engine, after))
            check(str(modifier) not in ("0", "77") and after.get(str(modifier)) == "1",
                  "%s: the module's selection %s holds the bridge" % (engine, modifier))

            answer = await a.result("AS_DataRequest", name, [0, "I_PUT_ZUVO"])
            check(answer["bounds"] == [[1, 2]], "%s: the data request answers an array 1..2" % engine)
            flags, fields, rows = read_packet(as_bytes(answer["items"][0]))
            names = [f["name"] for f in fields]
            got = sorted(int(v[names.index("N")]) for _, v in rows)
            check(got == spans and all(v[names.index("I_ZUVO")] == int(bridge) for _, v in rows),
                  "%s: the current track rows of the selected structure: %s" % (engine, got))
            _, cfields, crows = read_packet(as_bytes(answer["items"][1]))
            check([f["name"] for f in cfields][:3] == ["CYRR", "FLL", "LAT"] and crows,
                  "%s: with the table's description" % engine)

            # One track row edited through the module.
            changes = int(db.rows("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG")[0][0])
            events = int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1028")[0][0])
            original = rows[0][1]
            changed = ["unassigned"] * len(fields)
            changed[names.index("NOM")] = "e2e-16"
            delta = {"$type": "bytes", "base64": base64.b64encode(write_delta(fields, [(0, original), (1, changed)])).decode()}
            applied = await a.result("AS_ApplyUpdates", name, delta, 0)
            check(applied["out"]["ErrorCount"] == 0 and applied["result"] is None, "%s: the edit was applied" % engine)
            n = original[names.index("N")]
            check(db.rows("SELECT NOM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s AND N = %d AND %s" % (bridge, n, current))
                  == [("e2e-16",)], "%s: the track row changed in the database" % engine)
            logged = db.rows("SELECT T.TAB_NAME, L.C_CHANGE FROM IPI0.I_CHANGE_LOG L, IPI0.I_TABLES T, IPI0.I_EVENTS E "
                             "WHERE L.TAB_ID = T.TAB_ID AND L.EVENT_ID = E.EVENT_ID AND E.C_EVENT = 1028")
            check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG")[0][0]) == changes + 1
                  and logged == [("I_PUT_ZUVO", "30")], "%s: the change log holds the update of I_PUT_ZUVO: %s" % (engine, logged))
            check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1028")[0][0]) == events + 1,
                  "%s: under one table-edit event" % engine)

            # The books' deck planks and guard devices: every column described (the
            # version key hidden), the species of planks and guards from the elements'
            # materials, and the current rows only.
            version = ("SELECT I_ZUVO, H_I_ZUVO, %%s FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND %s" % (bridge, current))
            for n, since, until in ((9101, today, "9999-12-31"), (9102, "2001-01-01", "2002-01-01")):
                await a.result("ExecuteSQL", "INSERT INTO IPI0.I_NASTIL (I_ZUVO, H_I_ZUVO, C_DET, N_DET, N, C_TIP_NAST, "
                                             "C_MAT_N, S, C_MAT, C_MAT_PROP, N_SECTION, ID_PUT, N_NASTIL, "
                                             "YEAR_REPLACED, QEL_DOC_ID, DATE_ND, DATE_KD) " +
                               version % ("20, 1, %d, 1, 10, 12.5, 30, 10, '5 x 20', 0, 1, 2023, 7, '%s', '%s'"
                                          % (n, since, until)))
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_OXR (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, C_TIP_OXR, L_OXR, "
                                         "N_OXR, N_SECTION, C_MAT_OXR, C_MAT_PROP, YEAR_REPLACED, DATE_ND, DATE_KD) " +
                           version % ("1, 0, 9103, 30, 24.5, 1, '15 x 20', 10, 10, 2022, '%s', '9999-12-31'" % today))
            references = {"I_NASTIL": {"C_MAT": ("IPI0.S_MAT_ELEM", "C_MAT_ELEM", "N_MAT_ELEM"),
                                       "C_MAT_PROP": ("1434", "OBJECT_KOD", "OBJECT_NAME"),
                                       "C_MAT_N": ("1423", "OBJECT_KOD", "OBJECT_NAME")},
                          "I_OXR": {"C_MAT_OXR": ("IPI0.S_MAT_ELEM", "C_MAT_ELEM", "N_MAT_ELEM"),
                                    "C_MAT_PROP": ("1434", "OBJECT_KOD", "OBJECT_NAME")}}
            for table, expected_rows in (("I_NASTIL", [9101]), ("I_OXR", [9103])):
                answer = await a.result("AS_DataRequest", name, [0, table])
                _, tfields, trows = read_packet(as_bytes(answer["items"][0]))
                tnames = [f["name"] for f in tfields]
                ours = [v for _, v in trows if int(v[tnames.index("N")]) > 9100]
                check([int(v[tnames.index("N")]) for v in ours] == expected_rows,
                      "%s: %s: the current rows only: %s" % (engine, table, ours))
                _, dfields, drows = read_packet(as_bytes(answer["items"][1]))
                dnames = [f["name"] for f in dfields]
                described = {v[dnames.index("LAT")].strip(): v for _, v in drows}
                check(set(described) == set(tnames) - {"H_I_ZUVO"},
                      "%s: %s: every column described but the version key: missing %s, extra %s"
                      % (engine, table, sorted(set(tnames) - {"H_I_ZUVO"} - set(described)),
                         sorted(set(described) - set(tnames))))
                check(all((v[dnames.index("CYRR")] or "").strip() and (v[dnames.index("FLL")] or "").strip()
                          for v in described.values()), "%s: %s: every column has its captions" % (engine, table))
                for column, reference in references[table].items():
                    got = tuple((described[column][dnames.index(k)] or "").strip() for k in ("TBL", "FIELD", "LOOK"))
                    check(got == reference, "%s: %s.%s reads its values from %s, not %s"
                          % (engine, table, column, reference, got))
                    # The reference names a dictionary that holds the row's code.
                    code = int(ours[0][tnames.index(column)])
                    if reference[0].isdigit():
                        sql = ("SELECT COUNT(*) FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %s AND OBJECT_KOD = %d"
                               % (reference[0], code))
                    else:
                        sql = "SELECT COUNT(*) FROM %s WHERE %s = %d" % (reference[0], reference[1], code)
                    check(int(db.rows(sql)[0][0]) > 0, "%s: %s.%s's code %d is in %s" % (engine, table, column, code,
                                                                                      reference[0]))

            # A name that is no table is refused.
            total = db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO")
            for hostile in ("I_PUT_ZUVO; DELETE FROM IPI0.I_PUT_ZUVO", "I_PUT_ZUVO TBL, IPI0.I_USERS U",
                            "NO_SUCH_TABLE"):
                e = await a.call("AS_DataRequest", name, [0, hostile])
                message = e.get("error", {}).get("message", "")
                check("не найдена" in message or "Неверное имя таблицы" in message,
                      "%s: %r is refused: %s" % (engine, hostile, message))
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO") == total, "%s: and nothing changed" % engine)

            await a.result("FreeProvider", name)
            final = selections()
            check(str(modifier) not in final and final.get("0") == before["0"] and final.get("77") == before["77"],
                  "%s: FreeProvider deleted the module's rows only: %s" % (engine, final))

            # A module still open when its client logs in again goes with the old login,
            # its selection rows with it, before the old connection closes.
            tree = await a.result("TableTreeRequest", selection, True, "")
            _, _, modifier = tree["result"]
            check(selections().get(str(modifier)) == "1", "%s: a second module holds the bridge" % engine)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.90", "e2e-table-module")
            check(login["items"][0] == 2, "%s: the administrator logs in again" % engine)
            final = selections()
            check(str(modifier) not in final and final.get("0") == before["0"] and final.get("77") == before["77"],
                  "%s: the new login left no rows of the old login's module: %s" % (engine, final))

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "tmod", scenario_on, "e2e table module")


if __name__ == "__main__":
    main()
