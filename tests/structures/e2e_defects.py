#!/usr/bin/python3
"""The defects module end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- the session registers the defect editor's providers;
- a defect is added to a demo structure through ProvI_DEF, measured (ProvI_STEPR),
  characterised (ProvI_QUAL), given a volume (ProvV_DEF), a photo (ProvI_FOTODEF) and
  a work (ProvI_RWORK) that removes it (ProvWORKDEF), each saved by the providers' apply
  call; read back through the providers it is what the database holds, and the change
  log holds one insert of each record of the statements' tables under an edit event;
- a packet whose second record fails leaves nothing of itself applied, nor logged;
- GetElementValue answers 0;
- a user who chose the 1991 guide logs in again and reads the categories of the 1991
  guide as KAT, and a category posted through it goes to KAT_1991.

Usage: e2e_defects.py <zuvo-server executable>
"""
import base64
import datetime
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet, write_delta

PASSWORD = "demo-pw-defects"
PROVIDERS = ["ProvS_DEF", "ProvS_QUAL", "ProvS_STEPR", "ProvSTEPR_D", "ProvSTEPR", "ProvI_DEF", "ProvI_QUAL",
             "ProvI_STEPR", "ProvV_DEF", "ProvI_FOTODEF", "ProvFOTO", "ProvMAX_", "ProvS_RWORK", "ProvI_RWORK",
             "ProvWORKDEF", "ProvI_RPWORK", "ProvZUVO_WORK", "ProvWORK_UNDONE", "ProvRegularWorks",
             "ProvUserRegularWorks", "ProvS_WORK", "ProvEcomony", "ProvN_PUT", "ProvTree"]
INSERTED = 2
EDIT_EVENT = 1030


def as_wire_bytes(b):
    return {"$type": "bytes", "base64": base64.b64encode(b).decode()}


def tdatetime(d):
    return float((d - datetime.date(1899, 12, 30)).days)


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today()
        iso = today.isoformat()
        current = "DATE_ND <= '%s' AND DATE_KD > '%s'" % (iso, iso)
        # A structure with defects whose categories differ by the two guides.
        zuvo, key = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE Z.%s AND EXISTS (SELECT 1 FROM IPI0.I_DEF D "
                            "WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO AND D.KAT <> D.KAT_1991 AND "
                            "D.D_OBNAR <= '%s') ORDER BY Z.I_ZUVO LIMIT 1" % (db.hex("Z.H_I_ZUVO"), current, iso))[0]
        zuvo = int(zuvo)
        key = bytes.fromhex(key)
        structure = [["I_ZUVO", zuvo], ["H_I_ZUVO", as_wire_bytes(key)]]
        photo = bytes.fromhex(db.rows("SELECT %s FROM IPI0.I_FOTODEF ORDER BY I_ZUVO, I_DEF, N LIMIT 1"
                                      % db.hex("FOTO"))[0][0])
        check(photo[:3] == b"\xff\xd8\xff" and photo[-2:] == b"\xff\xd9", "%s: the demo photos are JPEG" % engine)

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)

            async def records(name, params=None, count=-1):
                answer = await a.result("AS_GetRecords", name, count, None, 3, "",
                                        params if params else {"$type": "empty"})
                _, fields, rows = read_packet(as_bytes(answer["result"]))
                names = [f["name"] for f in fields]
                return fields, [dict(zip(names, v)) for _, v in rows]

            async def insert(name, fields, values, expect_error=False):
                row = [values.get(f["name"]) for f in fields]
                delta = as_wire_bytes(write_delta(fields, [(INSERTED, row)]))
                answer = await a.call("AS_ApplyUpdates", name, delta, 0)
                if expect_error:
                    return answer
                check("result" in answer and answer["result"]["out"]["ErrorCount"] == 0,
                      "%s: %s saved a record: %s" % (engine, name, answer.get("error")))
                return answer

            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.95", "e2e-defects")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            user = await a.result("UserID")
            names = await a.result("AS_GetProviderNames")
            check(all(n in names for n in PROVIDERS), "%s: the defect editor's providers are registered" % engine)
            await a.result("set_ChangeLogEnabled", True)
            value = await a.result("GetElementValue", zuvo, 101010000000000.0, 1, 1)
            check(value == {"$type": "double", "value": 0}, "%s: GetElementValue answers 0: %r" % (engine, value))

            _, mx = await records("ProvMAX_", structure)
            d = (mx[0]["I_DEF"] or 0) + 1
            w = (mx[0]["I_RWORK"] or 0) + 1
            changes = int(db.rows("SELECT COALESCE(MAX(CHANGE_ID), 0) FROM IPI0.I_CHANGE_LOG")[0][0])
            events = int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = %d" % EDIT_EVENT)[0][0])
            t = tdatetime(today)
            live = tdatetime(datetime.date(9999, 12, 31))
            base = {"I_ZUVO": zuvo, "H_I_ZUVO": key, "I_DEF": d}

            fields, _ = await records("ProvI_DEF", structure)
            await insert("ProvI_DEF", fields, dict(base, KAT=3, N_EL=2, N_PUT=1, MESTO="e2e: пролет 2", D_OBNAR=t,
                                                   B_OTS=3, D_OTS=2, G_OTS=2, R_OTS=1, C_ELEM=101010000000000.0,
                                                   C_DEF=205))
            fields, _ = await records("ProvI_STEPR", structure)
            await insert("ProvI_STEPR", fields, dict(base, N=1, C_STEPR=20, VAL=0.45, DATA=t))
            fields, _ = await records("ProvI_QUAL", structure)
            await insert("ProvI_QUAL", fields, dict(base, N=1, C_QUAL=20, DATA=t))
            fields, _ = await records("ProvV_DEF", structure)
            await insert("ProvV_DEF", fields, dict(base, C_UNIT=30, V_DEF=2.75, DATE_ND=t, DATE_KD=live))
            fields, _ = await records("ProvI_FOTODEF", count=0)
            await insert("ProvI_FOTODEF", fields, dict(base, N=1, FOTO=photo, DATE_ND=t, DATE_KD=live))
            fields, _ = await records("ProvI_RWORK", structure)
            await insert("ProvI_RWORK", fields, {"I_ZUVO": zuvo, "H_I_ZUVO": key, "I_RWORK": w, "TIP": 1, "VAL": 3.5,
                                                 "D_PL": t + 30, "C_RWORK": 310, "REM": 1, "W_TYPE": 1,
                                                 "PRIM": "e2e", "DATE_ND": t, "DATE_KD": live})
            fields, _ = await records("ProvWORKDEF", structure)
            await insert("ProvWORKDEF", fields, dict(base, I_RWORK=w, DATE_ND=t, DATE_KD=live))

            # Read back through the providers, against the database.
            _, defects = await records("ProvI_DEF", structure)
            by2006 = dict((r["I_DEF"], r["KAT"]) for r in defects)
            mine = [r for r in defects if r["I_DEF"] == d]
            check(len(mine) == 1 and mine[0]["KAT"] == 3 and mine[0]["MESTO"] == "e2e: пролет 2"
                  and mine[0]["N_DEF"] == "трещины в бетоне", "%s: ProvI_DEF lists defect %d" % (engine, d))
            check(db.rows("SELECT KAT, MESTO, C_DEF FROM IPI0.I_DEF WHERE I_ZUVO = %d AND I_DEF = %d" % (zuvo, d))
                  == [("3", "e2e: пролет 2", "205")], "%s: the database holds the defect" % engine)
            check(len(defects) == int(db.rows("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = %d AND H_I_ZUVO = "
                                              "(SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND %s) AND "
                                              "D_OBNAR <= '%s'" % (zuvo, zuvo, current, iso))[0][0]),
                  "%s: and every other defect of the version found by today" % engine)
            _, stepr = await records("ProvI_STEPR", structure)
            s = [r for r in stepr if r["I_DEF"] == d]
            check(len(s) == 1 and abs(s[0]["VAL"] - 0.45) < 1e-9 and s[0]["N_RAZ"].strip() != "",
                  "%s: the measurement with its unit" % engine)
            _, qual = await records("ProvI_QUAL", structure)
            q = [r for r in qual if r["I_DEF"] == d]
            check(len(q) == 1 and q[0]["N_QUAL"] == "сетка трещин", "%s: the characteristic" % engine)
            _, volumes = await records("ProvV_DEF", structure)
            v = [r for r in volumes if r["I_DEF"] == d]
            check(len(v) == 1 and abs(v[0]["V_DEF"] - 2.75) < 1e-9 and v[0]["N_UNIT"] == "кв. м",
                  "%s: the volume with its unit" % engine)
            answer = await a.result("AS_DataRequest", "ProvI_FOTODEF", [zuvo, d])
            _, pfields, prows = read_packet(as_bytes(answer))
            pn = [f["name"] for f in pfields]
            check(len(prows) == 1 and prows[0][1][pn.index("FOTO")] == photo, "%s: the photo comes back" % engine)
            check(bytes.fromhex(db.rows("SELECT %s FROM IPI0.I_FOTODEF WHERE I_ZUVO = %d AND I_DEF = %d"
                                        % (db.hex("FOTO"), zuvo, d))[0][0]) == photo,
                  "%s: as the database holds it" % engine)
            _, with_photos = await records("ProvFOTO", structure)
            check(d in [r["I_DEF"] for r in with_photos], "%s: ProvFOTO names the defect" % engine)
            _, works = await records("ProvI_RWORK", structure)
            wk = [r for r in works if r["I_RWORK"] == w]
            check(len(wk) == 1 and wk[0]["N_RWORK"] == "инъектирование трещин", "%s: the work" % engine)
            _, listed = await records("ProvZUVO_WORK")
            check([(r["I_ZUVO"], r["I_RWORK"]) for r in listed if r["I_DEF"] == d and r["I_ZUVO"] == zuvo]
                  == [(zuvo, w)], "%s: the works list shows the work removing the defect" % engine)

            # The change log: one insert of each statement's record under its own edit event.
            logged = db.rows("SELECT T.TAB_NAME, L.C_CHANGE FROM IPI0.I_CHANGE_LOG L, IPI0.I_TABLES T, "
                             "IPI0.I_EVENTS E WHERE L.TAB_ID = T.TAB_ID AND L.EVENT_ID = E.EVENT_ID AND "
                             "E.C_EVENT = %d AND L.CHANGE_ID > %d ORDER BY L.CHANGE_ID" % (EDIT_EVENT, changes))
            check(logged == [("I_DEF", "10"), ("I_STEPR", "10"), ("I_QUAL", "10"), ("I_V_DEF", "10"),
                             ("I_RWORK", "10")], "%s: the change log holds the inserts: %s" % (engine, logged))
            check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = %d" % EDIT_EVENT)[0][0])
                  == events + 5, "%s: under one event each" % engine)
            kat = db.rows("SELECT D.NEW_NUM FROM IPI0.I_CHANGE_DATA D, IPI0.I_CHANGE_LOG L, IPI0.I_TABLES T, "
                          "IPI0.I_FIELDS F WHERE D.CHANGE_ID = L.CHANGE_ID AND L.TAB_ID = T.TAB_ID AND T.TAB_NAME = "
                          "'I_DEF' AND F.FIELD_ID = D.FIELD_ID AND F.FIELD_NAME = 'KAT' AND L.CHANGE_ID > %d"
                          % changes)
            check([float(x[0]) for x in kat] == [3.0], "%s: with the defect's category: %s" % (engine, kat))

            # A packet whose second record fails (a number taken) leaves nothing applied.
            fields, _ = await records("ProvI_DEF", structure)
            row1 = [dict(base, I_DEF=d + 1, KAT=1, D_OBNAR=t).get(f["name"]) for f in fields]
            row2 = [dict(base, KAT=2, D_OBNAR=t).get(f["name"]) for f in fields]
            delta = as_wire_bytes(write_delta(fields, [(INSERTED, row1), (INSERTED, row2)]))
            failed = await a.call("AS_ApplyUpdates", "ProvI_DEF", delta, 0)
            check("error" in failed, "%s: the packet is refused: %s" % (engine, failed.get("error")))
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = %d AND I_DEF = %d" % (zuvo, d + 1))
                  == [("0",)], "%s: its first record is not kept" % engine)
            check(int(db.rows("SELECT COALESCE(MAX(CHANGE_ID), 0) FROM IPI0.I_CHANGE_LOG")[0][0])
                  == changes + 5, "%s: nor logged" % engine)
            ok = await a.result("AS_GetProviderNames")
            check("ProvI_DEF" in ok, "%s: and the session goes on" % engine)

            # The 1991 guide chosen: the next login reads its categories as KAT.
            await a.result("ExecuteSQL", "DELETE FROM IPI0.I_PREF_OTHER WHERE USER_ID = %d AND PREF_ID = 1" % user)
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (%d, 1, 0)"
                           % user)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.95", "e2e-defects")
            check(login["items"][0] == 2, "%s: logged in again" % engine)
            fields, defects = await records("ProvI_DEF", structure)
            want = dict((int(n), None if k in ("", "None") else int(k)) for n, k in db.rows(
                "SELECT I_DEF, KAT_1991 FROM IPI0.I_DEF WHERE I_ZUVO = %d AND D_OBNAR <= '%s'" % (zuvo, iso)))
            by1991 = dict((r["I_DEF"], r["KAT"]) for r in defects)
            check(by1991 == want and by1991 != by2006 and by1991.keys() == by2006.keys(),
                  "%s: the 1991 variant answers KAT_1991 as KAT: %s, not %s" % (engine, by1991, by2006))
            original = next(r for r in defects if r["I_DEF"] == d)
            row = [original[f["name"]] for f in fields]
            changed = ["unassigned"] * len(fields)
            changed[[f["name"] for f in fields].index("KAT")] = 1
            delta = as_wire_bytes(write_delta(fields, [(0, row), (1, changed)]))
            applied = await a.result("AS_ApplyUpdates", "ProvI_DEF", delta, 0)
            check(applied["out"]["ErrorCount"] == 0, "%s: a category posted by the 1991 guide" % engine)
            check(db.rows("SELECT KAT, KAT_1991 FROM IPI0.I_DEF WHERE I_ZUVO = %d AND I_DEF = %d" % (zuvo, d))
                  == [("3", "1")], "%s: goes to KAT_1991 and leaves KAT" % engine)
            logged = db.rows("SELECT F.FIELD_NAME, D.NEW_NUM FROM IPI0.I_CHANGE_DATA D, IPI0.I_CHANGE_LOG L, "
                             "IPI0.I_FIELDS F WHERE D.CHANGE_ID = L.CHANGE_ID AND F.FIELD_ID = D.FIELD_ID AND "
                             "L.C_CHANGE = 30 AND L.CHANGE_ID > %d" % changes)
            check([(n, float(v)) for n, v in logged] == [("KAT_1991", 1.0)],
                  "%s: the change log records the change of KAT_1991: %s" % (engine, logged))

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "defects", scenario_on, "e2e defects")


if __name__ == "__main__":
    main()
