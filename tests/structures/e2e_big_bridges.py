#!/usr/bin/env python3
"""The division of big bridges over the wire, on SQLite and PostgreSQL, as a client calls it:

- BigBridgeData of a selection of demo structures: the big bridges among them (current
  general data over 100 m), against the database; nothing for no selection;
- BigBridgeParts of an undivided demo big bridge: its spans, approaches and piers with
  their pier types, and the part list, against the database;
- BigBridgeAutoSplit divides it: the rows written match the division worked out here,
  once more, from the rules; its parts read back match them;
- AssessBL and Assess of the divided bridge with defects planted in its parts, against
  the scores computed here from the defects and the parts;
- BigBridgeSetSplitData writes a manual division (a part changed, a row added);
- a failure half-way (the database refuses a row of part 2) leaves the division as it
  was, and the session works on;
- a client transaction rolled back after BigBridgeAutoSplit leaves nothing of it; a
  committed one keeps what it did.
"""
import base64
import datetime
import os
import sqlite3
import sys

import websockets

from e2e_assessment import RESULTS, Expected, compare, scores, worst
from e2e_common import Client, SqliteDb, check, psql, run_on_both_engines
from e2e_packets import as_bytes, read_packet

PASSWORD = "qem3lorbantu"
SPAN, PIER, APPROACH = 20, 30, 70


def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def wire_date(day):
    return {"$type": "date", "value": day.isoformat() + "T00:00:00.000",
            "days": (day - datetime.date(1899, 12, 30)).days}


def value(v):
    return v["value"] if isinstance(v, dict) else v


def number(text):
    return None if text in ("None", "", None) else float(text)


# ---- the rules, written out once more ------------------------------------------------

def divide(lengths):
    """lengths: {(kind, number): metres} -> {(kind, number): part}"""
    parts = {}
    part, length, empty = 1, 0.0, True
    if (APPROACH, 1) in lengths:
        parts[(APPROACH, 1)] = 1
        length, empty = lengths[(APPROACH, 1)] or 0.0, False
    if (PIER, 0) in lengths:
        parts[(PIER, 0)] = 1
        empty = False
    for n in sorted(n for k, n in lengths if k == SPAN):
        span = lengths[(SPAN, n)] or 0.0
        if not empty and (length >= 100 or length + span >= 200):
            part, length = part + 1, span
        else:
            length += span
        empty = False
        parts[(SPAN, n)] = part
    for k, n in list(lengths):
        if k == PIER and n != 0 and (SPAN, n) in parts:
            parts[(PIER, n)] = parts[(SPAN, n)]
    if (APPROACH, 2) in lengths:
        parts[(APPROACH, 2)] = part
    return parts


def part_text(part, n, kind, length):
    return "%03d%03d%03d" % (part or 0, n, kind) + ("0" if length is None else "%.15g" % length)


def kind_of(c_elem):
    c = int(float(c_elem)) if c_elem not in ("None", "", None) else 0
    if 101010000000000 <= c <= 101049999999999 or c in (105020000000000, 107030000000000):
        return SPAN
    if 101050000000000 <= c <= 101050107000000:
        return PIER
    if c == 101110000000000:
        return APPROACH
    if 101130000000000 <= c <= 101130300000000:
        return 50
    return None


# ---- reading the database ------------------------------------------------------------

class Bridge:
    def __init__(self, db, zuvo, key, day):
        self.db, self.zuvo, self.key, self.day = db, zuvo, key, day

    def current(self, table, columns):
        return self.db.rows("SELECT %s FROM %s WHERE I_ZUVO = %s AND %s = '%s' AND DATE_ND <= '%s' AND DATE_KD > '%s' "
                            "ORDER BY 1" % (columns, table, self.zuvo, self.db.hex("H_I_ZUVO"), self.key, self.day,
                                            self.day))

    def lengths(self):
        """{(kind, number): metres, None where not given}"""
        out = {(SPAN, int(n)): number(l) for n, l in self.current("IPI0.I_PS", "N_DET, DLINA_P")}
        out.update({(PIER, int(n)): 0.0 for (n,) in self.current("IPI0.I_OP", "N_DET")})
        out.update({(APPROACH, int(n)): number(l) for n, l in self.current("IPI0.I_PODXOD", "N_DET, L_PODXOD")})
        return out

    def division(self):
        return {(int(k), int(n)): (None if p in ("None", "") else int(p))
                for k, n, p in self.current("IPI0.I_BL", "C_DET, N_DET, N_CH")}

    def all_rows(self):
        """Every division row of the structure, past ones too, for before-and-after checks."""
        return sorted(self.db.rows("SELECT N, N_CH, C_DET, N_DET, DLINA, DATE_ND, DATE_KD FROM IPI0.I_BL "
                                   "WHERE I_ZUVO = %s" % self.zuvo))


def refuse_part(db, part):
    """The database itself refuses a division row of that part (a trigger of its own)."""
    if isinstance(db, SqliteDb):
        con = sqlite3.connect(os.path.join(db.home, "DATA", "IPI0.sqlite"), timeout=10)
        con.execute("CREATE TRIGGER REFUSE_PART BEFORE INSERT ON I_BL WHEN NEW.N_CH = %d "
                    "BEGIN SELECT RAISE(ABORT, 'часть занята'); END" % part)
        con.commit()
        con.close()
    else:
        psql(db.conninfo, "CREATE FUNCTION ipi0.refuse_part() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF NEW.n_ch = %d THEN RAISE EXCEPTION 'часть занята'; END IF; RETURN NEW; END $$; "
                          "CREATE TRIGGER refuse_part BEFORE INSERT ON ipi0.i_bl FOR EACH ROW "
                          "EXECUTE FUNCTION ipi0.refuse_part()" % part)


def allow_parts(db):
    if isinstance(db, SqliteDb):
        con = sqlite3.connect(os.path.join(db.home, "DATA", "IPI0.sqlite"), timeout=10)
        con.execute("DROP TRIGGER REFUSE_PART")
        con.commit()
        con.close()
    else:
        psql(db.conninfo, "DROP TRIGGER refuse_part ON ipi0.i_bl; DROP FUNCTION ipi0.refuse_part()")


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today()
        iso = today.isoformat()
        cur = "Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s'" % (iso, iso)
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.81", "e2e-big-bridges")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)

            # ---- the big bridges of a selection
            check(await a.result("BigBridgeData", None) is None, "%s: no selection, no bridges" % engine)
            sel = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO BETWEEN 10 AND 55 "
                          "ORDER BY Z.I_ZUVO LIMIT 60" % (db.hex("Z.H_I_ZUVO"), cur))
            selection = {"$type": "array", "elem": "variant", "bounds": [[1, len(sel)], [1, 2]],
                         "items": [[int(r[0]), b64(bytes.fromhex(r[1]))] for r in sel]}
            _, fields, rows = read_packet(as_bytes(await a.result("BigBridgeData", selection)))
            check([f["name"] for f in fields] == ["I_ZUVO", "N_ZUVO", "N_ZUVO_1", "KM", "PKT", "M", "PUT", "DLINA_P",
                                                  "H_I_ZUVO"], "%s: BigBridgeData has its nine fields" % engine)
            expected = {(int(r[0]), r[1]) for r in db.rows(
                "SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z, IPI0.I_GDP G WHERE Z.I_ZUVO IN (%s) AND G.I_ZUVO = Z.I_ZUVO "
                "AND G.H_I_ZUVO = Z.H_I_ZUVO AND G.DATE_ND <= '%s' AND G.DATE_KD > '%s' AND G.DLINA_P > 100"
                % (db.hex("Z.H_I_ZUVO"), ",".join(r[0] for r in sel), iso, iso))}
            got = {(v[0], v[8].hex()) for _, v in rows}
            check(len(got) > 3 and got == expected,
                  "%s: the big bridges of the selection, over 100 m (%d of %d)" % (engine, len(got), len(sel)))

            # ---- a demo big bridge: the one with approaches and the most spans
            zuvo, key = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE %s AND EXISTS (SELECT 1 FROM "
                                "IPI0.I_PODXOD A WHERE A.I_ZUVO = Z.I_ZUVO AND A.H_I_ZUVO = Z.H_I_ZUVO) AND EXISTS "
                                "(SELECT 1 FROM IPI0.I_GDP G WHERE G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO "
                                "AND G.DLINA_P > 100 AND G.DATE_ND <= '%s' AND G.DATE_KD > '%s') ORDER BY "
                                "(SELECT COUNT(*) FROM IPI0.I_PS P WHERE P.I_ZUVO = Z.I_ZUVO AND "
                                "P.H_I_ZUVO = Z.H_I_ZUVO) DESC, 1 LIMIT 1" % (db.hex("Z.H_I_ZUVO"), cur, iso, iso))[0]
            bridge = Bridge(db, zuvo, key, iso)
            wkey = b64(bytes.fromhex(key))
            lengths = bridge.lengths()
            check(bridge.division() == {}, "%s: demo bridge %s starts undivided" % (engine, zuvo))

            async def parts_read_back():
                res = await a.result("BigBridgeParts", int(zuvo), wkey)
                check(res["bounds"] == [[1, 4]], "%s: BigBridgeParts gives four elements" % engine)
                ps, podxod, op = (read_packet(as_bytes(res["items"][i]))[2] for i in range(3))
                division = bridge.division()
                check([(v[0], v[1], v[2]) for _, v in ps] ==
                      [(n, lengths[(SPAN, n)], division.get((SPAN, n))) for k, n in sorted(lengths) if k == SPAN],
                      "%s: the spans with their lengths and parts" % engine)
                check([(v[0], v[1], v[2]) for _, v in podxod] ==
                      [(n, lengths[(APPROACH, n)], division.get((APPROACH, n)))
                       for k, n in sorted(lengths) if k == APPROACH], "%s: the approaches" % engine)
                types = {}
                for k, name in db.rows("SELECT OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1445 "
                                       "AND DATE_ND <= '%s' AND DATE_KD > '%s'" % (iso, iso)):
                    types[int(k)] = min(types.get(int(k), name), name)
                piers = [(int(n), types.get(int(t)) if t not in ("None", "") else None, division.get((PIER, int(n))))
                         for n, t in bridge.current("IPI0.I_OP", "N_DET, C_TIP_OP")]
                check([(v[0], v[1], v[2]) for _, v in op] == piers and any(p[1] for p in piers),
                      "%s: the piers with their types' names and parts" % engine)
                texts = sorted(part_text(division.get((k, n)), n, k, None if k == PIER else lengths[(k, n)])
                               for k, n in lengths)
                listed = res["items"][3]
                check(listed == texts,
                      "%s: the part list, %d texts in order" % (engine, len(texts)))
                return division

            division = await parts_read_back()
            check(all(p is None for p in division.values()), "%s: no element has a part yet" % engine)

            # ---- the automatic division
            _, _, rows = read_packet(as_bytes(await a.result("BigBridgeAutoSplit", int(zuvo), wkey)))
            check([(v[0], v[8].hex()) for _, v in rows] == [(int(zuvo), key)],
                  "%s: BigBridgeAutoSplit answers with the bridge's row" % engine)
            planned = divide(lengths)
            division = bridge.division()
            check(division == planned and max(planned.values()) >= 3,
                  "%s: the division written is the rules' one (%d parts)" % (engine, max(planned.values())))
            await parts_read_back()
            stored = db.rows("SELECT C_DET, N_DET, DLINA FROM IPI0.I_BL WHERE I_ZUVO = %s AND DATE_KD > '%s'"
                             % (zuvo, iso))
            check(all(abs((number(l) or 0) - (lengths[(int(k), int(n))] or 0)) < 1e-9 for k, n, l in stored),
                  "%s: each row carries its element's length" % engine)

            # ---- the assessment by the new parts
            codes = {SPAN: 101010000000000, PIER: 101050100000000, APPROACH: 101110000000000}
            plants = []
            for part, kat in ((1, 1), (2, 3), (3, 3)):
                inside = sorted((k, n) for (k, n), p in planned.items() if p == part)
                plants.append(next(((k, n) for k, n in inside if k == SPAN), inside[0]) + (kat,))
            plants += [(k, n, 2) for (k, n), p in sorted(planned.items()) if p == 2 and k == PIER][:1]
            for i, (k, n, kat) in enumerate(plants):
                await a.result("ExecuteSQL",
                               "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, KAT, KAT_1991, D_OBNAR, C_ELEM, N_EL) "
                               "SELECT I_ZUVO, H_I_ZUVO, %d, %d, %d, '01.01.2020', %d, %d FROM IPI0.I_ZUVO "
                               "WHERE I_ZUVO = %s AND DATE_KD = '31.12.9999'" % (900 + i, kat, kat, codes[k], n, zuvo))
            defects = Expected(db, zuvo, key, iso).defects()
            check(len(defects) >= len(plants), "%s: the bridge has %d open defects" % (engine, len(defects)))
            count = max(planned.values())
            for method in (2003, 1991):
                graded = {}
                for d in defects:
                    part = planned.get((kind_of(d[8]), d[7]), 1) if d[7] is not None else 1
                    graded.setdefault(part, []).append(((d[0] if method == 2003 else d[6]),) + d[1:6])
                answer = (await a.result("AssessBL", int(zuvo), wkey, wire_date(today), method, None))["out"]
                got = answer["PartsData"]
                check(got["bounds"] == [[1, count]], "%s: AssessBL gives %d parts" % (engine, count))
                each = [scores(graded.get(p, []), method) for p in range(1, count + 1)]
                for p in range(count):
                    compare(dict(zip(RESULTS, got["items"][p])), each[p],
                            "%s: part %d by method %d" % (engine, p + 1, method))
                check(value(got["items"][1][0]) < value(got["items"][0][0]),
                      "%s: part 2 with its category 3 scores below part 1 (method %d)" % (engine, method))
                whole = (await a.result("Assess", int(zuvo), wkey, wire_date(today), method))["out"]
                compare(whole, worst(each), "%s: Assess is the worst part, method %d" % (engine, method))

            # ---- a manual division
            first_span = min(n for k, n in lengths if k == SPAN)
            await a.result("BigBridgeSetSplitData", int(zuvo), wkey, SPAN, first_span, count + 1, 99.0)
            await a.result("BigBridgeSetSplitData", int(zuvo), wkey, APPROACH, 3, 2, 12.5)
            await a.result("BigBridgeSetSplitData", int(zuvo), wkey, APPROACH, 4, 1)
            division = bridge.division()
            check(division[(SPAN, first_span)] == count + 1 and division[(APPROACH, 3)] == 2 and
                  division[(APPROACH, 4)] == 1, "%s: BigBridgeSetSplitData puts the elements into parts" % engine)
            rows = db.rows("SELECT C_DET, N_DET, DLINA, N, DATE_ND, DATE_KD FROM IPI0.I_BL WHERE I_ZUVO = %s "
                           "AND DATE_KD > '%s' ORDER BY N" % (zuvo, iso))
            by = {(int(r[0]), int(r[1])): r for r in rows}
            check(abs((number(by[(SPAN, first_span)][2]) or 0) - (lengths[(SPAN, first_span)] or 0)) < 1e-9,
                  "%s: a changed part keeps the stored length" % engine)
            check(number(by[(APPROACH, 3)][2]) == 12.5 and by[(APPROACH, 3)][4][:10] == iso and
                  by[(APPROACH, 3)][5][:10] == "9999-12-31" and number(by[(APPROACH, 4)][2]) == 0,
                  "%s: a new row has its length (0 left out), valid from today" % engine)
            check(int(rows[-1][3]) == int(rows[-2][3]) + 1 == len(rows),
                  "%s: new rows are numbered one above the largest" % engine)
            parts = (await a.result("AssessBL", int(zuvo), wkey, wire_date(today), 2003, None))["out"]["PartsData"]
            check(parts["bounds"] == [[1, count + 1]], "%s: AssessBL sees the part added by hand" % engine)
            await parts_read_back()

            # ---- a failure half-way leaves nothing changed
            before = bridge.all_rows()
            refuse_part(db, 2)
            answer = await a.call("BigBridgeAutoSplit", int(zuvo), wkey)
            check("error" in answer and "часть занята" in answer["error"]["message"],
                  "%s: the refused row fails the division: %s" % (engine, answer.get("error", {}).get("message")))
            check(bridge.all_rows() == before, "%s: the division stays as it was" % engine)
            answer = await a.call("BigBridgeSetSplitData", int(zuvo), wkey, APPROACH, 5, 2, 1.0)
            check("error" in answer and bridge.all_rows() == before,
                  "%s: a refused manual row changes nothing" % engine)
            allow_parts(db)
            check(await a.result("CheckTransaction") is False, "%s: no transaction is left open" % engine)

            # ---- the client's transaction
            check((await a.result("StartTransaction"))[0], "%s: a transaction starts" % engine)
            await a.result("BigBridgeAutoSplit", int(zuvo), wkey)
            res = await a.result("BigBridgeParts", int(zuvo), wkey)
            texts = sorted(part_text(planned.get((k, n)), n, k, None if k == PIER else lengths[(k, n)])
                           for k, n in lengths)
            check(res["items"][3] == texts, "%s: inside it the new division is seen" % engine)
            check((await a.result("RollBackTransaction"))[0], "%s: rolled back" % engine)
            check(bridge.all_rows() == before, "%s: the rolled-back division leaves nothing" % engine)
            check((await a.result("StartTransaction"))[0], "%s: another transaction" % engine)
            await a.result("BigBridgeAutoSplit", int(zuvo), wkey)
            check((await a.result("CommitTransaction"))[0], "%s: committed" % engine)
            check(bridge.division() == planned, "%s: the committed division is kept" % engine)
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "big-bridges", scenario_on, "e2e big bridges")


if __name__ == "__main__":
    main()
