#!/usr/bin/env python3
"""The condition assessment over the wire, on SQLite and PostgreSQL, as a client calls it:

- Assess of demo structures of every kind, by both methods, against the scores computed
  here, independently, from the defects read from the database (their grades from the
  latest measurements and characteristics, the parts of divided tunnels);
- cases worked by hand (two defects of category 1, then 26 of them: the 1991 limit 3.48)
  on a structure given defects through ExecuteSQL;
- AssessBL of an undivided structure: one part of all its defects;
- the client's transaction: its replies, a rollback that leaves nothing, a session that
  cannot end another's transaction, an Assess inside it that sees its uncommitted rows;
- GetOTSInformation of the demo structures against their reliability and score rows,
  and GetImages.
"""
import base64
import datetime
import sys
from fractions import Fraction

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet

PASSWORD = "qem3lorbantu"
RESULTS = ["Ks", "Km", "Qs", "Qm", "Kbs", "Kbm", "Kgs", "Kgm", "Kds", "Kdm", "Krs", "Krm", "def3", "def3m"]
NOT_OPEN = "Компонент базы данных не находиться в режиме транзакции"
ALREADY = "Компонент базы данных уже находиться в режиме транзакции"
STARTED = "Режим транзакции успешно инициализирован"
ENDED = "Транзакция успешна завершена"


def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def wire_date(day):
    return {"$type": "date", "value": day.isoformat() + "T00:00:00.000",
            "days": (day - datetime.date(1899, 12, 30)).days}


def value(v):
    """A number of the wire, tagged or plain."""
    return v["value"] if isinstance(v, dict) else v


def num(text):
    return None if text in ("None", "", None) else int(Fraction(text))


def score(value):
    """A stored score (text from the database, a number from a packet), to three decimals."""
    return None if value in ("None", "", None) else round(float(value), 3)


# ---- the rules, written out once more ------------------------------------------------

def lowered(c1, c2, c3, w1, w2, w3):
    base = Fraction(5)
    if c3 >= 1:
        base, c3 = Fraction(5, 2), c3 - 1
    elif c2 >= 1:
        base, c2 = Fraction(7, 2), c2 - 1
    elif c1 >= 1:
        base, c1 = Fraction(9, 2), c1 - 1
    return base - (w1 * c1 + w2 * c2 + w3 * c3)


def counts(values):
    return (sum(1 for v in values if v == 1), sum(1 for v in values if v == 2), sum(1 for v in values if v >= 3))


def scores(rows, method):
    """rows: (category, b, d, g, r, bridge proper)"""
    out = {}
    for suffix, chosen in (("s", rows), ("m", [r for r in rows if r[5]])):
        c1, c2, c3 = counts([r[0] for r in chosen])
        if method == 2003:
            k = lowered(c1, c2, c3, Fraction(5, 100), Fraction(2, 10), Fraction(4, 10))
            q = 2 if k <= Fraction(5, 2) else 3 if k <= Fraction(7, 2) else 4 if k < Fraction(9, 2) else 5
        else:
            base = 2 if c3 else 3 if c2 else 4 if c1 else 5
            k = base - (Fraction(2, 100) * c1 + Fraction(1, 10) * c2)
            q = 2 if k <= Fraction(248, 100) else 3 if k <= Fraction(348, 100) else 4 if k < 5 else 5
        out["K" + suffix], out["Q" + suffix] = k, q
        out["Kb" + suffix] = lowered(*counts([r[1] for r in chosen]), Fraction(5, 100), Fraction(2, 10),
                                     Fraction(4, 10))
        out["Kr" + suffix] = lowered(*counts([r[4] for r in chosen]), Fraction(7, 100), Fraction(3, 10),
                                     Fraction(5, 10))
        out["Kd" + suffix] = 5 - max([0] + [r[2] for r in chosen])
        out["Kg" + suffix] = 5 - max([0] + [r[3] for r in chosen])
        out["def3" + ("m" if suffix == "m" else "")] = c3
    return out


def worst(parts):
    whole = None
    for p in parts:
        if whole is None:
            whole = dict(p)
            continue
        for name in RESULTS:
            whole[name] = whole[name] + p[name] if name.startswith("def3") else min(whole[name], p[name])
    return whole


class Expected:
    """The scores of a structure version at a date, from the database's rows."""

    def __init__(self, db, zuvo, key, day):
        self.db, self.zuvo, self.key, self.day = db, zuvo, key, day

    def where(self, alias=""):
        return "%sI_ZUVO = %s AND %s = '%s'" % (alias, self.zuvo, self.db.hex(alias + "H_I_ZUVO"), self.key)

    def current(self, table, alias="X"):
        d = self.day
        return ("SELECT * FROM %s %s WHERE %s AND %s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'"
                % (table, alias, self.where(alias + "."), alias, d, alias, d))

    def latest(self, table, dictionary, code, same_quantity):
        """Per defect: the largest grades of its latest rows not after the day."""
        rows = self.db.rows("SELECT T.I_DEF, T.DATA, X.N_STEPR, X.KAT, X.B_OTS, X.D_OTS, X.G_OTS, X.R_OTS, "
                            "X.KAT_1991 FROM %s T JOIN %s X ON X.%s = T.%s WHERE %s"
                            % (table, dictionary, code, code, self.where("T."))
                            if same_quantity else
                            "SELECT T.I_DEF, T.DATA, '', X.KAT, X.B_OTS, X.D_OTS, X.G_OTS, X.R_OTS, X.KAT_1991 "
                            "FROM %s T JOIN %s X ON X.%s = T.%s WHERE %s"
                            % (table, dictionary, code, code, self.where("T.")))
        rows = [(r[0], r[1][:10]) + tuple(r[2:]) for r in rows if r[1] not in ("None", "") and r[1][:10] <= self.day]
        last = {}
        for r in rows:
            k = (r[0], r[2])
            last[k] = max(last.get(k, r[1]), r[1])
        out = {}
        for r in rows:
            if r[1] != last[(r[0], r[2])]:
                continue
            grades = out.setdefault(int(r[0]), [None] * 6)
            for i, v in enumerate(r[3:9]):
                v = num(v)
                if v is not None and (grades[i] is None or v > grades[i]):
                    grades[i] = v
        return out

    def defects(self):
        """(category 2003, b, d, g, r, proper, category 1991, N_EL, C_ELEM) of the open defects."""
        if not self.db.rows(self.current("IPI0.I_ZUVO")):
            return []
        measured = self.latest("IPI0.I_STEPR", "IPI0.S_STEPR", "C_STEPR", True)
        qualities = self.latest("IPI0.I_QUAL", "IPI0.S_QUAL", "C_QUAL", False)
        out = []
        for r in self.db.rows("SELECT I_DEF, KAT, B_OTS, D_OTS, G_OTS, R_OTS, KAT_1991, PRZ, D_OBNAR, D_REM, N_EL, "
                              "C_ELEM FROM IPI0.I_DEF WHERE %s" % self.where()):
            found, removed = r[8][:10], r[9][:10]
            if found in ("None", "") or found > self.day or (removed not in ("None", "") and removed <= self.day):
                continue
            s = measured.get(int(r[0]), [None] * 6)
            q = qualities.get(int(r[0]), [None] * 6)
            own = [num(r[i]) for i in (1, 2, 3, 4, 5, 6)]
            g = []
            for i in range(6):
                if (s[i] or 0) > (q[i] or 0):
                    g.append(s[i])
                else:
                    g.append(q[i] if q[i] is not None else own[i] if own[i] is not None else 0)
            # Blank once trimmed as the system trims (the characters up to code 32).
            proper = r[7] in ("None", "") or r[7].strip("".join(chr(c) for c in range(33))) == ""
            out.append((g[0], g[1], g[2], g[3], g[4], proper, g[5], num(r[10]), r[11]))
        return out

    def assess(self, method):
        defects = self.defects()
        graded = [((d[0] if method == 2003 else d[6]),) + d[1:6] for d in defects]
        tunnel = {int(r[0]): (None if r[1] in ("None", "") else int(r[1])) for r in self.db.rows(
            "SELECT X.N_DET, X.N_PART FROM (%s) X" % self.current("IPI0.I_TONEL_PART"))}
        bridge = self.db.rows("SELECT COUNT(*) FROM (%s) X" % self.current("IPI0.I_BL"))[0][0]
        if tunnel and int(bridge) == 0:
            by_part = {}
            for d, g in zip(defects, graded):
                section = d[7] if d[7] else 1
                part = tunnel.get(section)
                by_part.setdefault(1 if part is None else part, []).append(g)
            return worst(scores(rows, method) for _, rows in sorted(by_part.items()))
        check(int(bridge) == 0, "the demo structures start undivided")
        return scores(graded, method)


def compare(got, expected, what):
    for name in RESULTS:
        g, e = value(got[name]), expected[name]
        ok = abs(g - float(e)) < 1e-9 if isinstance(e, Fraction) else g == e
        check(ok, "%s: %s = %s (the rules give %s)" % (what, name, g, float(e)))


async def assess(a, zuvo, key, day, method):
    answer = await a.result("Assess", int(zuvo), b64(bytes.fromhex(key)), wire_date(day), method)
    return answer["out"]


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today()
        iso = today.isoformat()
        cur = "Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s'" % (iso, iso)
        async with websockets.connect(url, max_size=None) as ws_a, websockets.connect(url, max_size=None) as ws_b:
            a, b = Client(ws_a), Client(ws_b)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.73", "e2e-assessment")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            await b.result("ConnectAs", "admin", PASSWORD, "10.20.30.74", "e2e-assessment-b")

            # Every kind, with defects where the kind has some, and more with defects.
            chosen = []
            for (kind,) in db.rows("SELECT DISTINCT C_ZUVO FROM IPI0.I_ZUVO Z WHERE %s ORDER BY 1" % cur):
                rows = db.rows("SELECT Z.I_ZUVO, %s, (SELECT COUNT(*) FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO "
                               "AND D.H_I_ZUVO = Z.H_I_ZUVO) AS N FROM IPI0.I_ZUVO Z WHERE Z.C_ZUVO = %s AND %s "
                               "ORDER BY 3 DESC, 1 LIMIT 1" % (db.hex("Z.H_I_ZUVO"), kind, cur))
                chosen.append((rows[0][0], rows[0][1], kind))
            chosen += [(r[0], r[1], r[2]) for r in db.rows(
                "SELECT Z.I_ZUVO, %s, Z.C_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND EXISTS (SELECT 1 FROM IPI0.I_DEF D "
                "WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO) ORDER BY Z.I_ZUVO LIMIT 30"
                % (db.hex("Z.H_I_ZUVO"), cur))]
            kinds = {c[2] for c in chosen}
            check(len(kinds) >= 11, "%s: structures of %d kinds are assessed" % (engine, len(kinds)))
            scored = 0
            for zuvo, key, kind in chosen:
                exp = Expected(db, zuvo, key, iso)
                for method in (2003, 1991):
                    got = await assess(a, zuvo, key, today, method)
                    expected = exp.assess(method)
                    compare(got, expected, "%s: kind %s, structure %s, method %d" % (engine, kind, zuvo, method))
                    scored += expected["Ks"] != 5
            check(scored > 10, "%s: %d of the assessments find open defects" % (engine, scored))
            tunnels = {r[0] for r in db.rows("SELECT DISTINCT Z.I_ZUVO FROM IPI0.I_ZUVO Z, IPI0.I_TONEL_PART T "
                                             "WHERE T.I_ZUVO = Z.I_ZUVO AND %s" % cur)}
            check(tunnels & {c[0] for c in chosen}, "%s: a tunnel divided into parts is among them" % engine)

            # Cases worked by hand, on a structure without defects.
            zuvo, key = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO = 10 AND NOT EXISTS "
                                "(SELECT 1 FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO) ORDER BY 1 LIMIT 1"
                                % (db.hex("Z.H_I_ZUVO"), cur))[0]

            async def add_defects(client, first, count, kat):
                for n in range(first, first + count):
                    await client.result("ExecuteSQL",
                                        "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, KAT, KAT_1991, D_OBNAR) "
                                        "SELECT I_ZUVO, H_I_ZUVO, %d, %d, %d, '01.01.2020' FROM IPI0.I_ZUVO "
                                        "WHERE I_ZUVO = %s AND DATE_KD = '31.12.9999'" % (n, kat, kat, zuvo))

            await add_defects(a, 1, 2, 1)
            got = await assess(a, zuvo, key, today, 2003)
            check(abs(value(got["Ks"]) - 4.45) < 1e-12 and got["Qs"] == 4,
                  "%s: two defects of category 1 by 2003: K 4.45, class 4" % engine)
            got = await assess(a, zuvo, key, today, 1991)
            check(abs(value(got["Ks"]) - 3.96) < 1e-12 and got["Qs"] == 4,
                  "%s: the same by 1991: K 3.96, class 4" % engine)
            await add_defects(a, 3, 24, 1)
            got = await assess(a, zuvo, key, today, 1991)
            check(value(got["Ks"]) == 3.48 and got["Qs"] == 3,
                  "%s: 26 of category 1 by 1991 lie on the limit: K 3.48, class 3" % engine)
            got = await assess(a, zuvo, key, datetime.date(2019, 12, 31), 1991)
            check(value(got["Ks"]) == 5 and got["Qs"] == 5 and got["def3"] == 0,
                  "%s: the day before they were found the structure scores 5" % engine)
            parts = (await a.result("AssessBL", int(zuvo), b64(bytes.fromhex(key)), wire_date(today), 1991,
                                    None))["out"]["PartsData"]
            check(parts["bounds"] == [[1, 1]] and value(parts["items"][0][0]) == 3.48,
                  "%s: AssessBL of an undivided structure: one part of all its defects" % engine)

            # The client's own transaction.
            check(await a.result("CheckTransaction") is False, "%s: no transaction at first" % engine)
            check(await a.result("CommitTransaction") == [False, NOT_OPEN],
                  "%s: a commit without a transaction is refused" % engine)
            check(await a.result("RollBackTransaction") == [False, NOT_OPEN],
                  "%s: a rollback without a transaction is refused" % engine)
            check(await a.result("StartTransaction") == [True, STARTED], "%s: the transaction starts" % engine)
            check(await a.result("StartTransaction") == [False, ALREADY],
                  "%s: a second start is refused and the first stays" % engine)
            check(await a.result("CheckTransaction") is True, "%s: the transaction is open" % engine)
            await add_defects(a, 100, 1, 3)
            got = await assess(a, zuvo, key, today, 2003)
            check(got["def3"] == 1, "%s: Assess inside the transaction sees its defect" % engine)
            check(await b.result("RollBackTransaction") == [False, NOT_OPEN],
                  "%s: another session has no transaction to roll back" % engine)
            check(await b.result("CheckTransaction") is False, "%s: nor one to see" % engine)
            check(await a.result("RollBackTransaction") == [True, ENDED], "%s: the rollback succeeds" % engine)
            left = db.rows("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = %s AND I_DEF = 100" % zuvo)[0][0]
            check(int(left) == 0, "%s: the rolled-back transaction leaves nothing" % engine)
            got = await assess(a, zuvo, key, today, 2003)
            check(got["def3"] == 0, "%s: Assess no longer sees it" % engine)
            check(await a.result("StartTransaction") == [True, STARTED], "%s: a new transaction" % engine)
            await add_defects(a, 101, 1, 2)
            check(await a.result("CommitTransaction") == [True, ENDED], "%s: committed" % engine)
            check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = %s AND I_DEF = 101" % zuvo)[0][0]) == 1,
                  "%s: the committed defect is kept" % engine)
            # A session that ends with its transaction open leaves nothing of it.
            async with websockets.connect(url, max_size=None) as ws_c:
                c = Client(ws_c)
                await c.result("ConnectAs", "admin", PASSWORD, "10.20.30.75", "e2e-assessment-c")
                check(await c.result("StartTransaction") == [True, STARTED], "%s: a third session starts" % engine)
                await add_defects(c, 102, 1, 2)
            check(await a.result("Assess", int(zuvo), b64(bytes.fromhex(key)), wire_date(today), 2003) is not None,
                  "%s: the first session works on" % engine)
            check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = %s AND I_DEF = 102" % zuvo)[0][0]) == 0,
                  "%s: a session closed inside its transaction leaves nothing of it" % engine)

            # Condition figures of the demo structures.
            sel = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO FROM IPI0.I_ZUVO Z WHERE %s ORDER BY Z.I_ZUVO LIMIT 40"
                          % (db.hex("Z.H_I_ZUVO"), cur))
            selection = {"$type": "array", "elem": "variant", "bounds": [[1, len(sel)], [1, 2]],
                         "items": [[int(r[0]), b64(bytes.fromhex(r[1]))] for r in sel]}
            ids = ",".join(r[0] for r in sel)

            def stored_scores():
                return dict((int(r[0]), tuple(score(x) for x in r[1:])) for r in db.rows(
                    "SELECT B.I_ZUVO, B.B_OTS, B.D_OTS, B.G_OTS, B.R_OTS FROM IPI0.I_ZUVO Z, IPI0.I_ZUVO_ABS A, "
                    "IPI0.I_ZUVO_BAL B WHERE Z.I_ZUVO IN (%s) AND %s AND A.I_ZUVO = Z.I_ZUVO AND A.H_I_ZUVO = "
                    "Z.H_I_ZUVO AND B.I_ZUVO = Z.I_ZUVO AND B.H_I_ZUVO = Z.H_I_ZUVO AND A.DATE_ND < '%s' AND "
                    "A.DATE_KD > '%s' AND B.DATE_ND < '%s' AND B.DATE_KD > '%s'" % (ids, cur, iso, iso, iso, iso)))

            def listed_scores(rows):
                return dict((int(v[0]), tuple(score(x) for x in v[10:14])) for _, v in rows)

            # The demo data alone: the structures with reliability figures have their scores.
            _, _, rows = read_packet(as_bytes(await a.result("GetOTSInformation", selection)))
            demo = stored_scores()
            check(len(rows) > 5 and listed_scores(rows) == demo and
                  all(None not in v for v in demo.values()),
                  "%s: on the demo data GetOTSInformation lists %d structures with the table's four scores"
                  % (engine, len(rows)))
            # Other scores for every second structure, and none for every fourth: a
            # structure without its score row is not listed.
            await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO_BAL SET B_OTS = 4.5, D_OTS = 4, G_OTS = 3, R_OTS = 4.25 "
                           "WHERE I_ZUVO IN (%s)" % ",".join(r[0] for r in sel[::2]))
            await a.result("ExecuteSQL", "DELETE FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO IN (%s)"
                           % ",".join(r[0] for r in sel[1::4]))
            _, fields, rows = read_packet(as_bytes(await a.result("GetOTSInformation", selection)))
            names = [f["name"] for f in fields]
            check(names == ["I_ZUVO", "N_ZUVO", "KM", "M", "PKT", "N_ZUVO_1", "B_POS", "D_TIME", "G_KAT", "R_OTS",
                            "B_OTS", "D_OTS", "G_OTS", "R_OTS_1"],
                  "%s: GetOTSInformation has the fourteen fields" % engine)
            look = {f["name"]: (f["label"], f["format"]) for f in fields}
            check(look["B_POS"] == ("Вероятность безотказной работы", "0.00000") and
                  look["G_KAT"][0] == "Категория по грузоподъемности" and look["R_OTS"][1] == "#####0.000",
                  "%s: with their labels and formats" % engine)
            expected = []
            for zid, number, gkat in db.rows(
                    "SELECT A.I_ZUVO, Z.N_ZUVO, A.G_KAT FROM IPI0.I_ZUVO Z, IPI0.I_ZUVO_ABS A, IPI0.I_ZUVO_BAL B "
                    "WHERE Z.I_ZUVO IN (%s) AND %s AND A.I_ZUVO = Z.I_ZUVO AND A.H_I_ZUVO = Z.H_I_ZUVO "
                    "AND B.I_ZUVO = Z.I_ZUVO AND B.H_I_ZUVO = Z.H_I_ZUVO AND A.DATE_ND < '%s' AND A.DATE_KD > '%s' "
                    "AND B.DATE_ND < '%s' AND B.DATE_KD > '%s'" % (ids, cur, iso, iso, iso, iso)):
                spans = [num(r[0]) for r in db.rows(
                    "SELECT C_R_NAGR FROM IPI0.I_PS WHERE I_ZUVO = %s AND DATE_ND < '%s' AND DATE_KD > '%s'"
                    % (zid, iso, iso))]
                spans = [x for x in spans if x is not None]
                shown = "-" if not spans else ("II" if gkat == "I" else gkat) if max(spans) > 30 else gkat
                expected.append((number.rjust(7, "0"), int(zid), shown))
            expected.sort()
            check(len(expected) > 5 and [(v[0], v[8]) for _, v in rows] == [(e[1], e[2]) for e in expected],
                  "%s: one row per structure with current figures, by padded number, G_KAT by its spans (%d)"
                  % (engine, len(expected)))
            after = stored_scores()
            check(listed_scores(rows) == after and 0 < len(after) < len(demo) and
                  sum(1 for v in after.values() if v == (4.5, 4, 3, 4.25)) > 1,
                  "%s: with the rows changed, each structure's four scores are its row's" % engine)
            check(await a.result("GetImages", int(sel[0][0])) == {"$type": "empty"},
                  "%s: GetImages gives nothing" % engine)
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "assessment", scenario_on, "e2e assessment")


if __name__ == "__main__":
    main()
