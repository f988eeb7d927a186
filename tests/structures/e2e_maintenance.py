#!/usr/bin/python3
"""Structure data maintenance end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- a demo structure placed on two main tracks reads back: its track rows, its position
  and its track text in the database, the track-section tree and the search by track;
- a placement that fails half-way (a track id that is no number) changes nothing;
- a position beyond the picket bound is reported, a list that is no list of ids is
  refused; the approach tracks keep ids 32 apart apart;
- a new structure of each kind gets the row of its kind table, and its defaults read
  back;
- a demo structure's data closed at a date and copied: each version read back at its
  own date under its own key; a table name that is no table is refused; the save
  listed in the history, then restored: the tables are as they were before the save;
- each other operation of the family once against what the database holds: location
  data, element kinds on tracks, the distance mapping, element-defect pairs, the
  structures of a distance, a tunnel's parts, the longest text, damage-volume units,
  the valid-from date, positions into ICP0.HG_ZUVO, one table closed, rows that no
  longer fit, a copied defect and deleted structures with their event.

Usage: e2e_maintenance.py <zuvo-server executable>
"""
import base64
import datetime
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_structures import b64, packet_column, write_packet

PASSWORD = "demo-pw-maintenance"
KINDS = {10: "I_GDP", 60: "I_PEM", 85: "I_ADP", 184: "I_TRUBA", 190: "I_PTT", 240: "I_TONEL", 230: "I_POD_ST",
         270: "I_MOSTTR", 500: "I_AQUED"}


def date_arg(d):
    days = (d - datetime.date(1899, 12, 30)).days
    return {"$type": "date", "value": d.isoformat() + "T00:00:00.000", "days": days}


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        cur = "%s.DATE_ND <= '" + today + "' AND %s.DATE_KD > '" + today + "'"
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.72", "e2e-maintenance")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)

            # A demo bridge and two main tracks of the dictionary.
            zuvo, key, pred = db.rows("SELECT I_ZUVO, %s, PRED_ID FROM IPI0.I_ZUVO WHERE C_ZUVO = 10 AND %s "
                                      "ORDER BY I_ZUVO LIMIT 1" % (db.hex("H_I_ZUVO"), cur % ("I_ZUVO", "I_ZUVO")))[0]
            tracks = db.rows("SELECT PUTGL_ID, UP_ID, NOM FROM IC01.PH_PUTGL WHERE %s ORDER BY PUTGL_ID LIMIT 2"
                             % (cur % ("PH_PUTGL", "PH_PUTGL")))
            (gl1, up, nom1), (gl2, _, nom2) = tracks
            track_data = write_packet(
                [("C_DET", 3), ("N_DET", 3), ("UP_ID", 3), ("STAN_ID", 3), ("PUT_ID", 24), ("N_PUT", 24)],
                [[10, 0, int(up), 0, "%s\r\n%s" % (gl1, gl2), "Перегон: " + nom1]])
            com_data = write_packet([("UP_ID", 3), ("STAN_ID", 3), ("PUTGL_ID", 3), ("PUTST_ID", 3), ("SPC_ID", 3),
                                     ("KM", 3), ("PKT", 3), ("M", 3)],
                                    [[int(up), 0, int(gl1), 0, 1, 123, 4, 56]])
            await a.result("SetZuvoTrackData", int(zuvo), b64(bytes.fromhex(key)), b64(track_data), b64(com_data))
            rows = db.rows("SELECT N, PUTGL_ID FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s AND %s = '%s' AND C_DET = 10 "
                           "ORDER BY N" % (zuvo, db.hex("H_I_ZUVO"), key))
            placed = [g for _, g in rows]
            check(gl1 in placed and gl2 in placed and [n for n, _ in rows] == [str(i + 1) for i in range(len(rows))],
                  "%s: the structure lies on tracks %s and %s, rows numbered 1..%d" % (engine, gl1, gl2, len(rows)))
            position = db.rows("SELECT UP_ID, KM, PKT, PUT FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND %s"
                               % (zuvo, cur % ("I_ZUVO", "I_ZUVO")))[0]
            check(position[:3] == (up, "123", "4") and nom1 in position[3] and nom2 in position[3],
                  "%s: its position and track text (%s) read back" % (engine, position[3]))
            found = packet_column(await a.result("GetZuvoByTrackID", 0, gl2, ""), "I_ZUVO")
            check(int(zuvo) in found, "%s: the search by track finds it" % engine)
            tree = await a.result("RequestTrackSectionTree")
            lines = tree[0].split("\r\n")[:-1]
            check(len(lines) == len(tree[1]["items"]) and "\t\t\tпуть " + nom2 in lines,
                  "%s: the track-section tree has %d lines, one per map entry, with track %s"
                  % (engine, len(lines), nom2))

            # Half-way failures change nothing; client lists never reach the SQL.
            before = db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO")
            bad_tracks = write_packet(
                [("C_DET", 3), ("N_DET", 3), ("UP_ID", 3), ("STAN_ID", 3), ("PUT_ID", 24), ("N_PUT", 24)],
                [[10, 0, int(up), 0, "999999", "П: 1"], [20, 1, int(up), 0, "1; DROP", "П: 1"]])
            bad = await a.call("SetZuvoTrackData", int(zuvo), b64(bytes.fromhex(key)), b64(bad_tracks),
                               b64(com_data))
            check("содержит не число" in bad.get("error", {}).get("message", "")
                  and db.rows("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO") == before,
                  "%s: a placement that fails half-way changes nothing" % engine)
            bad = await a.call("GetZuvoByTrackID", 0, "0) OR (1=1", "")
            check(bad.get("error", {}).get("message") == 'Список putgl_str содержит не число: "0) OR (1=1"',
                  "%s: a track list that is no list of ids is refused" % engine)
            check_rows = write_packet([("UP_ID", 3), ("PUTGL_ID", 3), ("PRED_ID", 3), ("KM", 3), ("PKT", 3)],
                                      [[int(up), int(gl1), int(pred or 0), 1, 11]])
            message = await a.result("ValidateTrackData", int(zuvo), b64(check_rows))
            check(message.startswith("Недопустимое значение"), "%s: a position out of bounds is reported" % engine)
            await a.result("OTS_SetApproachTrackIDs", {"$type": "array", "elem": "variant", "bounds": [[1, 2]],
                                                       "items": [1, 33]})
            ids = await a.result("OTS_GetApproachTrackIDs")
            check(ids["items"] == [1, 33], "%s: approach tracks 1 and 33 are two choices" % engine)

            # A new structure of each kind and its kind table's row.
            for n, (kind, table) in enumerate(sorted(KINDS.items())):
                new_id = 9900001 + n
                new_key = "%026x" % (0xABCDEF000000 + n)
                await a.result("ExecuteSQL", "INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, N_ZUVO, C_ZUVO, DATE_ND, "
                               "DATE_KD) VALUES (%d, X'%s', 'N%d', %d, '2015-06-01', '9999-12-31')"
                               % (new_id, new_key, n, kind))
                await a.result("CreateZuvoDefaultData", new_id, kind, new_key, date_arg(datetime.date(2015, 6, 1)))
                rows = db.rows("SELECT COUNT(*) FROM IPI0.%s WHERE I_ZUVO = %d AND %s = '%s' AND DATE_ND = "
                               "'2015-06-01'" % (table, new_id, db.hex("H_I_ZUVO"), new_key))
                default = await a.result("GetFieldDefaultValue", table, "DATE_ND", new_id, 0)
                check(rows == [("1",)] and default["value"].startswith("2015-06-01"),
                      "%s: a new structure of kind %d has its row of %s, valid from its date" % (engine, kind, table))
            listed = await a.result("GetI_ZUVO")
            current = db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE " + cur % ("I_ZUVO", "I_ZUVO"))[0][0]
            check(len(listed["items"]) == int(current) and 9900001 in listed["items"],
                  "%s: GetI_ZUVO lists the %s current structures" % (engine, current))

            # Versions: close and copy the bridge's data at a date, read both back.
            day = datetime.date.today() - datetime.timedelta(days=1)
            before_day = (day - datetime.timedelta(days=1)).isoformat()
            tables = ["I_ZUVO", "I_PUT_ZUVO", "I_PS", "I_OP", "I_DEF"]

            def state():
                return {t: sorted(db.rows("SELECT * FROM IPI0.%s WHERE I_ZUVO = %s" % (t, zuvo))) for t in tables}

            saved_state = state()
            await a.result("SetDateOverForZuvo", int(zuvo), date_arg(day), date_arg(day), True)
            keys = db.rows("SELECT %s, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = %s AND DATE_KD > '%s' "
                           "ORDER BY DATE_ND" % (db.hex("H_I_ZUVO"), zuvo, before_day))
            check(len(keys) == 2 and keys[0][0] == key and keys[1][0] != key
                  and keys[0][2] == keys[1][1] == day.isoformat(),
                  "%s: the structure's version ends at %s and a new one with a key of its own begins"
                  % (engine, day))
            new_key = keys[1][0]
            for table in ("I_PUT_ZUVO", "I_PS"):
                old = db.rows("SELECT COUNT(*) FROM IPI0.%s WHERE I_ZUVO = %s AND %s = '%s' AND DATE_KD = '%s'"
                              % (table, zuvo, db.hex("H_I_ZUVO"), key, day.isoformat()))
                new = db.rows("SELECT COUNT(*) FROM IPI0.%s WHERE I_ZUVO = %s AND %s = '%s' AND DATE_ND = '%s'"
                              % (table, zuvo, db.hex("H_I_ZUVO"), new_key, day.isoformat()))
                check(old == new and old[0][0] != "0", "%s: %s has %s rows in each version" % (engine, table,
                                                                                                 old[0][0]))
            await a.result("set_CurrentDate", date_arg(day - datetime.timedelta(days=1)))
            old_read = await a.result("GetFieldDefaultValue", "I_PS", "H_I_ZUVO", int(zuvo), 0)
            await a.result("set_CurrentDate", date_arg(datetime.date.today()))
            new_read = await a.result("GetFieldDefaultValue", "I_PS", "H_I_ZUVO", int(zuvo), 0)
            check(base64.b64decode(old_read["base64"]).hex() == key
                  and base64.b64decode(new_read["base64"]).hex() == new_key,
                  "%s: each version reads back at its own date" % engine)
            bad = await a.call("DuplicateData", "IPI0.I_PS; DELETE FROM IPI0.I_ZUVO", int(zuvo), date_arg(day))
            check("не является таблицей" in bad.get("error", {}).get("message", ""),
                  "%s: a table name that is no table is refused" % engine)
            # One table closed: a name that is no table name of the register is refused,
            # whatever else the call asks for, and nothing changes.
            copied = state()
            for hostile in ("I_PS; DELETE FROM IPI0.I_ZUVO", "I_PS --", "SYSCAT.TABLES", "IC01.PH_PUTGL",
                            "IPI0.I_PS WHERE 1=1", "\"I_PS\""):
                for duplicate in (False, True):
                    bad = await a.call("SetDateOverForRecords", int(zuvo), date_arg(day), date_arg(day), duplicate,
                                       hostile)
                    check(bad.get("error", {}).get("message") == "Таблица %s не является таблицей данных сооружений"
                          % hostile and state() == copied,
                          "%s: SetDateOverForRecords of %r is refused, nothing changed" % (engine, hostile))

            # The save in the history, then restored.
            selection = {"$type": "array", "elem": "variant", "bounds": [[1, 1], [1, 2]],
                         "items": [[int(zuvo), b64(bytes.fromhex(new_key))]]}
            await a.call("RegisterEvent", 1010, date_arg(day), "save", None)
            event = int(db.rows("SELECT MAX(EVENT_ID) FROM IPI0.I_EVENTS")[0][0])
            history = await a.result("GetHistoryData", selection)
            check(day.strftime("%Y.%m.%d") in history.split("\r\n"),
                  "%s: the history lists the save's date" % engine)
            await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET KM = 777 WHERE I_ZUVO = %s AND DATE_ND = '%s'"
                           % (zuvo, day.isoformat()))
            answer = await a.result("RestoreSavedHistory", selection, date_arg(day), event)
            check(answer == "5 Операция выполнена успешно!" and state() == saved_state
                  and db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE EVENT_ID = %d" % event) == [("0",)],
                  "%s: the restore brings the tables back as they were before the save" % engine)
            answer = await a.result("RestoreSavedHistory", selection, date_arg(day), event)
            check(answer.startswith("9 Ошибка при выполнении задачи") and state() == saved_state,
                  "%s: a mark that is gone restores nothing" % engine)

            # The rest of the family, once each.
            location = write_packet([("UP_ID", 3), ("STAN_ID", 3), ("PUT_ID", 3), ("KM", 3), ("PKT", 3), ("M", 3),
                                     ("NOM", 24)], [[int(up), 0, int(gl1), 321, 5, 12, "Главный: 7'"]])
            await a.result("SetZuvoLocationData", int(zuvo), b64(location))
            check(db.rows("SELECT KM, PKT, NOM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = %s AND PUTGL_ID = %s AND %s"
                          % (zuvo, gl1, cur % ("I_PUT_ZUVO", "I_PUT_ZUVO"))) == [("321", "5", "7'")],
                  "%s: the location on a track is stored with its number" % engine)
            details = await a.result("GetZuvoDetails", int(zuvo))
            check(details["items"][0] == [10, "сооружение", "0"], "%s: the structure itself lies on tracks" % engine)
            ups = write_packet([("UP_ID", 3), ("CHECKED", 3), ("KMN", 3), ("KMK", 3)], [[int(up), 1, 3, 9]])
            await a.result("UpdatePRED_UPM", str(pred), b64(ups), 999)
            mapped = db.rows("SELECT COUNT(*) FROM IPI0.PRED_UPM WHERE PRED_ID = 999 AND MAP_UP_ID = %s AND KMN = 3"
                             % up)[0][0]
            expected = db.rows("SELECT COUNT(DISTINCT PUTGL_ID) FROM ICP0.HG_PRED WHERE PRED_ID = %s AND UP_ID = %s "
                               "AND %s" % (pred, up, cur % ("HG_PRED", "HG_PRED")))[0][0]
            check(mapped == expected, "%s: the distance mapping has the %s main tracks of the unit" % (engine, mapped))
            mapping = sorted(db.rows("SELECT * FROM IPI0.PRED_UPM"))
            for hostile, data in (("0) OR (1=1", b64(ups)), ("%s; DELETE FROM IPI0.PRED_UPM" % pred, b64(ups)),
                                  ("%s, x" % pred, b64(ups)), ("0) OR (1=1", None)):
                bad = await a.call("UpdatePRED_UPM", hostile, data, 999)
                check(bad.get("error", {}).get("message", "").startswith("Список predlist содержит не число")
                      and sorted(db.rows("SELECT * FROM IPI0.PRED_UPM")) == mapping,
                      "%s: a distance list %r is refused (packet: %s), the mapping stays"
                      % (engine, hostile, data is not None))
            pairs = db.rows("SELECT COUNT(*) FROM IPI0.ELDEF")[0][0]
            check(await a.result("ELDEF_CheckAndUpdate", 98765, 123450000000000.0) is True
                  and await a.result("ELDEF_CheckAndUpdate", 98765, 123450000000000.0) is True
                  and int(db.rows("SELECT COUNT(*) FROM IPI0.ELDEF")[0][0]) == int(pairs) + 1,
                  "%s: an element-defect pair is added once" % engine)
            by_pred = await a.result("GetZuvoByPRED_ID", int(pred))
            in_pred = db.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE PRED_ID = %s AND %s"
                              % (pred, cur % ("I_ZUVO", "I_ZUVO")))[0][0]
            check(by_pred["bounds"][0] == [1, int(in_pred)], "%s: the distance's %s structures" % (engine, in_pred))
            tunnel = db.rows("SELECT Y.I_ZUVO, MIN(Y.N_DET) FROM IPI0.I_YCHTON Y, IPI0.I_ZUVO Z WHERE Z.I_ZUVO = "
                             "Y.I_ZUVO AND Z.H_I_ZUVO = Y.H_I_ZUVO AND %s AND %s GROUP BY Y.I_ZUVO ORDER BY 1 LIMIT 1"
                             % (cur % ("Y", "Y"), cur % ("Z", "Z")))
            if tunnel:
                parts = {"$type": "array", "elem": "variant", "bounds": [[1, 1]], "items": [tunnel[0][1]]}
                await a.result("OTS_TonelPartUpdate", int(tunnel[0][0]), parts)
                check(db.rows("SELECT N_DET, N_PART FROM IPI0.I_TONEL_PART WHERE I_ZUVO = %s AND %s"
                              % (tunnel[0][0], cur % ("I_TONEL_PART", "I_TONEL_PART"))) == [(tunnel[0][1], "1")],
                      "%s: a tunnel's division into parts is replaced" % engine)
            longest = db.rows("SELECT MAX(LENGTH(N_ZUVO)) FROM IPI0.I_ZUVO")[0][0]
            check(await a.result("MaxLength", "I_ZUVO", "N_ZUVO") == int(longest)
                  and await a.result("MaxLength", "IPI0.I_PS", "X") == 50,
                  "%s: the longest number is %s characters" % (engine, longest))
            unit = await a.result("DamageVolumeRequired", 3700)
            check(unit == [10, "т"] and await a.result("DamageVolumeRequired", 650) is None,
                  "%s: damage-volume units" % engine)
            valid_from = await a.result("GetDateNDForZuvo", 9900001)
            check(valid_from["value"].startswith("2015-06-01"), "%s: the valid-from date of a version" % engine)
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_ZUVO_PUTGL (I_ZUVO, H_I_ZUVO, PUTGL_ID, KM_OS, M_OS, "
                           "KM_N, M_N, KM_K, M_K, DATE_ND, DATE_KD) VALUES (9900001, X'%026x', %s, 5, 10, 5, 1, 5, "
                           "20, '2015-06-01', '9999-12-31')" % (0xABCDEF000000, gl1))
            # A position is copied only with every value known: the railway and distance too.
            await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET DOR_KOD = 1, PRED_ID = %s WHERE I_ZUVO = 9900001"
                           % int(pred or 0))
            await a.result("UpdateHG_ZUVO", 9900001)
            check(db.rows("SELECT PUTGL_ID, KM, M, ID_TYP FROM ICP0.HG_ZUVO WHERE ID_ZUVO = 9900001")
                  == [(gl1, "5", "10", "10")], "%s: the position is copied into ICP0.HG_ZUVO" % engine)
            await a.result("SetDateOverForRecords", 9900001, date_arg(day), date_arg(day), False, "I_GDP")
            check(db.rows("SELECT DATE_KD FROM IPI0.I_GDP WHERE I_ZUVO = 9900001") == [(day.isoformat(),)],
                  "%s: one table's rows end at the date" % engine)
            await a.result("DeleteNotMatchingRecords", 9900001, b64(bytes.fromhex("%026x" % 0xABCDEF000000)),
                           date_arg(datetime.date.today()))
            await a.result("DeleteNotMatchingVolumes", 9900001, b64(bytes.fromhex("%026x" % 0xABCDEF000000)))
            defect = db.rows("SELECT I_ZUVO, I_DEF FROM IPI0.I_DEF ORDER BY I_ZUVO, I_DEF LIMIT 1")[0]
            await a.result("InsertThisDefect", 9900002, 1, 1, int(defect[0]), int(defect[1]))
            check(db.rows("SELECT I_DEF, N_EL FROM IPI0.I_DEF WHERE I_ZUVO = 9900002") == [("1", "1")],
                  "%s: a defect is copied as the structure's first" % engine)
            await a.result("DeleteNotMatchingDefects", 9900002, b64(bytes.fromhex("%026x" % (0xABCDEF000000 + 1))))
            events = int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1004")[0][0])
            gone = {"$type": "array", "elem": "variant", "bounds": [[1, 2], [1, 2]],
                    "items": [[9900001 + n, b64(bytes.fromhex("%026x" % (0xABCDEF000000 + n)))] for n in (0, 1)]}
            await a.result("DeleteCards", gone)
            left = sum(int(db.rows("SELECT COUNT(*) FROM IPI0.%s WHERE I_ZUVO IN (9900001, 9900002)" % t)[0][0])
                       for t in ("I_ZUVO", "I_GDP", "I_PEM", "I_DEF", "I_ZUVO_PUTGL"))
            check(left == 0 and int(db.rows("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1004")[0][0])
                  == events + 2, "%s: deleted structures leave no rows, one event each" % engine)

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "maintenance", scenario_on, "e2e maintenance")


if __name__ == "__main__":
    main()
