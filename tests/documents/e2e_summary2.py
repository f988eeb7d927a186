#!/usr/bin/python3
"""Summary statement 2 end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.
The server starts on a temporary home with the demo data.

"Сводная ведомость 2" over every current structure of a railway: the workbook
(python3-xlrd) has, per distance, the rows "главные", "подъездные", "остальные", a row
per configured track section that has structures, "ВСЕГО", then the same rows for the
road; every count, full length and developed length of the 41 column groups equals the
figure computed here from the rows of the database by the statement's rules (the track
kinds by the track type codes of the three lists, the sections' structures in their own
rows only, "ВСЕГО" adding the sections, the developed lengths with the stairs, the
openings of pipe sections, the 45 % share of a tray's body, the pairs of galleries and
retaining walls and of other structures and bridge-pipes, "Всего сооружений по ПЧ" over
the top-level kinds). The track lists come from the common profile: an empty list reads
as 0, a list that is not integers refuses the build. The workbook converts with
LibreOffice (page 1 read).

Usage: e2e_summary2.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

import xlrd

from e2e_common import as_bytes, check, run_on_both_engines
from e2e_summaries import DATE, Register, cur, login, num, of
from e2e_workbooks import first_pdf_page, run_document_job as run_job

from e2e_summaries import PASSWORD  # noqa: E402  (the login the statements share)
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
MAIN = [1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19]
APPROACH = [16, 17]
OTHERS = [5, 14]
TOP_LEVEL = [2, 34, 37, 55, 58, 61, 66, 116, 119, 122]
GROUPS = [b + c for b in (0, 32, 64, 96) for c in range(2, 32, 3)]


def value(db, sql):
    rows = db.rows(sql)
    return rows[0][0] if rows else None


async def wait_for_end(a):
    for _ in range(30000):
        if await a.result("ThreadProgress") == -9999:
            return
        await asyncio.sleep(0.01)
    raise AssertionError("the job did not end")


def nn(v):
    return None if v in (None, "", "None") else float(v)


class Statement2:
    """The expected statement for a selection, from the database's rows."""

    def __init__(self, reg, db):
        self.reg = reg
        self.db = db
        r = db.rows("SELECT Z.I_ZUVO, Z.SPC_PUT_ID, Z.C_MAT_ZUVO, Z.D_OTS, Z.UP_ID, Z.SPCSTANP_KOD, Z.PCHM "
                    "FROM IPI0.I_ZUVO Z WHERE %s" % cur("Z"))
        self.extra = {int(x[0]): dict(spc=None if x[1] in (None, "", "None") else int(x[1]),
                                      mat=None if x[2] in (None, "", "None") else int(x[2]),
                                      d_ots=nn(x[3]), up=None if x[4] in (None, "", "None") else int(x[4]),
                                      stanp=None if x[5] in (None, "", "None") else int(x[5]),
                                      pchm=x[6] not in (None, "", "None")) for x in r}

    def sections(self):
        """The configured sections in their order: (section id, name)."""
        db = self.db
        if num(value(db, "SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = 0 AND PREF_ID = 2003") or 1) != 1:
            return []
        out = []
        for pref, zapush in db.rows("SELECT PREF_ID, ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = -1 AND PREF_ID "
                                    "BETWEEN 2010 AND 2210 ORDER BY PREF_ID"):
            up = int(float(zapush))
            if up > 0:
                name = value(db, "SELECT NAME FROM IC00.H_UP U WHERE UP_ID = %d AND %s" % (up, cur("U")))
            else:
                name = value(db, "SELECT MIN(NAME) FROM IPI0.UP_OTHER WHERE UP_ID = %d" % -up)
            if name not in (None, "", "None"):
                out.append((up, name))
        return out

    def rows_of(self, column):
        """Per structure of the railway the rows of a column group: (id, len, elen)."""
        db = self.db
        q = lambda sql: [(int(r[0]), nn(r[1]), nn(r[2])) for r in db.rows(sql)]
        base = "FROM IPI0.I_ZUVO Z, IPI0.%s S WHERE %s AND %s AND %s"

        def src(table, length, developed, cond="1 = 1", extra=""):
            return q(("SELECT Z.I_ZUVO, %s, %s " + base + " AND %s") % (
                length, developed, table + extra, of("S"), cur("S"), cur("Z"), cond))

        def per(table, expr):
            """A detail sum per structure version within its window."""
            out = {}
            for r in db.rows("SELECT Y.I_ZUVO, %s FROM IPI0.%s Y WHERE %s" % (expr, table, cur("Y"))):
                v = nn(r[1])
                k = int(r[0])
                if v is not None:
                    out[k] = out.get(k, 0.0) + v
                else:
                    out.setdefault(k, None)
            return out

        def pipes(cond):
            exp = per("I_YCHTR", "Y.L_TR * COALESCE(Y.KOL_OTV, 1)")
            return [(i, ln, exp.get(i) if exp.get(i) is not None else ln)
                    for i, ln, _ in src("I_TRUBA", "S.L_TR", "S.L_TR", cond)]

        def trays(cond):
            ych = per("I_YCHTR", "Y.L_TR * Y.KOL_OTV")
            out = []
            for i, ln, _ in src("I_TRUBA", "S.L_TR", "S.L_TR", "Z.C_ZUVO = 170 AND " + cond):
                y = ych.get(i)
                out.append((i, ln, ln if ln is not None and ln > (y or 0.0) else y))
            return out

        def share(mats):
            total, listed = defaultdict(float), defaultdict(float)
            for r in db.rows("SELECT V.I_ZUVO, V.C_MAT, V.QUANT FROM IPI0.I_V_MAT V, IPI0.I_ZUVO Z WHERE "
                             "V.C_DET = 10 AND %s AND %s AND %s" % (of("V"), cur("V"), cur("Z"))):
                total[int(r[0])] += num(r[2])
                if int(r[1]) in mats:
                    listed[int(r[0])] += num(r[2])
            return {i for i, t in total.items() if t > 0 and listed[i] * 100 >= 45 * t - 1e-9}

        stone = {int(r[0]) for r in db.rows("SELECT I_ZUVO FROM IPI0.I_V_MAT WHERE C_MAT IN (60, 90)")}
        e1 = lambda length: "%s * COALESCE(Z.D_OTS, 1)" % length
        gdp = lambda cond: src("I_GDP", "S.DLINA_P", e1("S.DLINA_P"), cond)
        ranges = {2: (-999, 9999), 5: (-999, 25), 8: (25, 100.01), 11: (100.01, 300.01), 14: (300.01, 9999)}
        if column in ranges:
            lo, hi = ranges[column]
            return [r for r in gdp("Z.C_ZUVO <> 90") if r[1] is not None and lo < r[1] < hi]
        permanent = "Z.C_ZUVO <> 90 AND COALESCE(Z.TEMPORAL, 0) = 0 AND "
        materials = {17: (20, 1), 20: (10, 0), 23: (30, 4), 26: (40, 2)}
        if column in materials:
            k, m = materials[column]
            return gdp(permanent + "(Z.C_ZUVO = %d OR (Z.C_ZUVO IN (55, 80, 90) AND Z.C_MAT_ZUVO = %d))" % (k, m))
        if column == 29:
            return gdp("Z.TEMPORAL = 1 AND Z.C_ZUVO <> 90")
        if column == 34:
            return src("I_ADP", "S.L_POL", "S.L_POL")
        if 37 <= column <= 52:
            stairs = per("PEM_L_SXOD", "Y.L_SX")
            conds = {37: "1 = 1", 40: "Z.C_MAT_ZUVO = 1", 43: "Z.C_MAT_ZUVO = 0", 46: "Z.C_MAT_ZUVO = 4",
                     49: "Z.C_MAT_ZUVO = 2",
                     52: "Z.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_PEPS WHERE C_MT_PS = 50 OR C_MT_PS = 100)"}
            return [(i, ln, None if ln is None else ln + (stairs.get(i) or 0.0))
                    for i, ln, _ in src("I_PEM", "S.DLINA_P", "S.DLINA_P", conds[column])]
        if column == 55:
            sx = per("I_PETSXK", "Y.DL_PR")
            # The developed length is the pipes' sum plus the entrances' sum (added per
            # group below).
            return [(i, ln, ("PET", sx.get(i) or 0.0)) for i, ln, _ in src("I_TRUBA", "S.L_TR", "S.L_TR",
                                                                            "Z.C_ZUVO = 165")]
        if column == 58:
            return src("I_PTT", "S.LP", "S.LP * S.KOL_OTV")
        if column == 61:
            sx = per("I_GDP_SX", "Y.DL_KS")
            return [(i, ln, None if ln is None else ln + (sx.get(i) or 0.0))
                    for i, ln, _ in src("I_GDP", "S.DLINA_P", "S.DLINA_P", "Z.C_ZUVO = 90")]
        if column == 66:
            return pipes("Z.C_ZUVO > 100 AND Z.C_ZUVO < 180 AND Z.C_ZUVO <> 165")
        kinds = {69: (100, 165), 81: (100, 120), 84: (120, 140), 87: (110, 130), 90: (130, 150), 93: (150, 165)}
        if column in kinds:
            return pipes("Z.C_ZUVO > %d AND Z.C_ZUVO < %d" % kinds[column])
        metals = {72: 130, 75: 10, 78: 120}
        if column in metals:
            return pipes("Z.C_ZUVO = 150 AND Z.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_YCHTR WHERE C_MAT = %d)"
                         % metals[column])
        if column == 98:
            return trays("1 = 1")
        if column == 101:
            ok = share({30, 40, 160})
            return [r for r in trays("Z.C_MAT_ZUVO IN (4, 0)") if r[0] in ok]
        if column == 104:
            ok = share({20, 70, 80})
            return [r for r in trays("Z.C_MAT_ZUVO IN (4, 0)") if r[0] in ok and r[0] not in stone]
        if column == 107:
            ok = share({60, 90})
            return [r for r in trays("Z.C_MAT_ZUVO IN (4, 0)") if r[0] in ok and r[0] in stone]
        if column == 110:
            return trays("Z.C_MAT_ZUVO = 2")
        if column == 113:
            ok = share({50, 100})
            return [r for r in trays("Z.C_MAT_ZUVO IN (0, 3)") if r[0] in ok]
        if column == 116:
            return src("I_TONEL", "S.L_P", e1("S.L_P"), "Z.C_ZUVO = 210")
        if column == 119:
            return (src("I_TONEL", "S.L_P", e1("S.L_P"), "Z.C_ZUVO = 240") +
                    src("I_POD_ST", "S.DL", e1("S.DL")))
        if column == 122:
            chutes = src("I_SELESPUSK", "S.L", "S.L", "Z.C_ZUVO = 260")
            return (pipes("Z.C_ZUVO IN (180, 182, 184, 250, 280)") + [(i, ln or 0.0, ln or 0.0) for i, ln, _ in chutes]
                    + src("I_MOSTTR", "S.L_TR", e1("S.L_TR")))
        raise AssertionError("no rule for column %d" % column)

    def expected(self, ids, lists=(MAIN, APPROACH, OTHERS)):
        """{(pred, kind): {column: value}}, kind 0..2 the track kinds, ("S", up) a section,
        "ALL" ВСЕГО; pred None for the road. Also the section names in order."""
        reg = self.reg
        keep = set()
        for i in ids:
            s = reg.structures[i]
            if s["owner"] == 0 and s["kind"] != 85:
                continue
            if reg.drop_retired and s["god_end"] is not None and s["god_end"] <= DATE.year:
                continue
            keep.add(i)
        sections = self.sections()
        place = {}
        for i in keep:
            e = self.extra[i]
            place[i] = None
            for up, _ in sections:
                if not e["pchm"] and ((e["up"] == up and e["stanp"] in (None, 0)) or e["stanp"] == -up):
                    place[i] = up
                    break
        all_codes = set(lists[0]) | set(lists[1]) | set(lists[2])
        preds = sorted({reg.structures[i]["pred"] for i in ids})
        kinds = [0, 1, 2] + [("S", up) for up, _ in sections] + ["ALL"]
        cells = defaultdict(dict)
        for col in GROUPS[:-1]:
            pair = col in (119, 122)
            for i, ln, el in self.rows_of(col):
                if i not in keep:
                    continue
                spc = self.extra[i]["spc"]
                targets = []
                if place[i] is not None:
                    if spc in all_codes:
                        targets.append(("S", place[i]))
                else:
                    targets += [k for k in range(3) if spc in lists[k]]
                    if spc in all_codes:
                        targets.append("ALL")
                for k in targets:
                    key = (reg.structures[i]["pred"], k)
                    c = cells[key].get(col)
                    if c is None:
                        c = cells[key][col] = [0.0, None, None, 0.0]
                    c[0] += 1
                    if ln is not None:
                        c[1] = (c[1] or 0.0) + ln
                    if isinstance(el, tuple):
                        c[3] += el[1]
                    elif el is not None:
                        c[2] = (c[2] or 0.0) + el
            # The pedestrian tunnels: the pipes' sum and the entrances'.
            for key, groups in cells.items():
                if col == 55 and col in groups:
                    g = groups[col]
                    g[2] = None if g[1] is None else g[1] + g[3]
            if pair:
                for p in preds:
                    for k in kinds:
                        g = cells[(p, k)].setdefault(col, [0.0, 0.0, 0.0, 0.0])
                        g[1] = g[1] or 0.0
                        g[2] = g[2] or 0.0
        out = {}
        for p in preds:
            for k in kinds:
                out[(p, k)] = {col: g[:3] for col, g in cells[(p, k)].items()}
            # ВСЕГО adds the sections' cells.
            total = out[(p, "ALL")]
            for col in GROUPS[:-1]:
                for n in range(3):
                    vals = [out[(p, k)][col][n] for k in kinds[3:-1] if col in out[(p, k)] and
                            out[(p, k)][col][n] is not None]
                    if vals:
                        g = total.setdefault(col, [None, None, None])
                        g[n] = (g[n] or 0.0) + sum(vals)
            for k in kinds:
                row = out[(p, k)]
                grand = [0.0, 0.0, 0.0]
                for col in TOP_LEVEL:
                    if col in row and row[col][0] is not None:
                        grand = [a + (b or 0.0) for a, b in zip(grand, row[col])]
                row[125] = grand
        for k in kinds:
            road = {}
            for col in GROUPS:
                road[col] = [sum((out[(p, k)][col][n] or 0.0) for p in preds
                                 if col in out[(p, k)] and out[(p, k)][col][0] is not None) for n in range(3)]
            out[(None, k)] = road
        return out, sections


def workbook(result, home, tag):
    folder = tempfile.mkdtemp(prefix="summary2-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["Сводная ведомость 2"], "%s: one sheet %s" % (tag, books))
    return books[0][0], xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)


def near(got, want):
    return abs(got - want) <= 1e-6 * max(1.0, abs(want))


def check_statement(st, ids, result, home, label, convert, lists=(MAIN, APPROACH, OTHERS)):
    reg = st.reg
    path, sheet = workbook(result, home, label.replace(" ", "-").replace(",", ""))
    where = [(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols)
             if sheet.cell_value(r, c) == "Наименов. пути"]
    where = [w for w in where if w[0] == where[0][0]]
    check(len(where) == 4, "%s: four blocks (%s)" % (label, where))
    r0, c0 = where[0][0] - 2, where[0][1] - 1
    expected, sections = st.expected(ids, lists)
    names = {up: name for up, name in sections}
    labels = {0: "главные", 1: "подъездные", 2: "остальные", "ALL": "ВСЕГО"}
    by_nom = {}
    for i in ids:
        s = reg.structures[i]
        by_nom[s["pred"]] = s
    preds = sorted(by_nom, key=lambda p: (by_nom[p]["nom"] if by_nom[p]["nom"] is not None else -1))
    # The rows the statement should show: the first three kinds always, a section or
    # ВСЕГО only with structures.
    want_rows = []
    for p in preds + [None]:
        for k in [0, 1, 2] + [("S", up) for up, _ in sections] + ["ALL"]:
            if isinstance(k, int) or expected[(p, k)][125][0]:
                want_rows.append((p, k))
    got_rows = []
    r = r0 + 6
    current = None
    while r < sheet.nrows and str(sheet.cell_value(r, c0 + 1)).strip():
        dist = sheet.cell_value(r, c0)
        kind_label = str(sheet.cell_value(r, c0 + 1)).strip()
        if dist:
            current = next(p for p in preds if dist == ("ПЧ-%d" % by_nom[p]["nom"] if by_nom[p]["nom"] and
                                                        by_nom[p]["nom"] >= 1 else by_nom[p]["name"]))
        elif kind_label == "главные":
            current = None
        k = next((k for k, v in labels.items() if v == kind_label), None)
        if k is None:
            k = next(("S", up) for up, name in sections if name.strip() == kind_label)
        got_rows.append((current, k, r))
        for b in (32, 64, 96):
            check(sheet.cell_value(r, c0 + b + 1) == sheet.cell_value(r, c0 + 1),
                  "%s: the kind label again in block at %d" % (label, b))
        r += 1
    check([(p, k) for p, k, _ in got_rows] == want_rows, "%s: the rows %s, wanted %s" % (
        label, [(p, k) for p, k, _ in got_rows], want_rows))
    compared = nonzero = 0
    for p, k, r in got_rows:
        want = expected[(p, k)]
        for col in GROUPS:
            for n in range(3):
                got = sheet.cell_value(r, c0 + col + n)
                w = want[col][n] if col in want else None
                if p is not None and (w is None or (col not in want)):
                    check(got == "", "%s: %s %s column %d empty, shown %r" % (label, p, k, col + n, got))
                    continue
                w = w or 0.0
                check(isinstance(got, float) and near(got, w),
                      "%s: distance %s, kind %s, column %d: %r, wanted %r" % (label, p, k, col + n, got, w))
                compared += 1
                nonzero += w != 0
    check(compared >= 20 and nonzero >= 20, "%s: %d cells compared, %d not zero" % (label, compared, nonzero))
    if convert:
        first_pdf_page(path, "Мосты", label)
    return expected, got_rows


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url)
        reg = Register(db)
        st = Statement2(reg, db)
        railways = sorted({s["dor"] for s in reg.structures.values()})
        dor = railways[0]
        ids = sorted(i for i, s in reg.structures.items() if s["dor"] == dor)
        result = await run_job(a, "Сводная ведомость 2", reg.selection(ids))
        expected, rows = check_statement(st, ids, result, home, "%s, railway %d" % (engine, dor), True)
        # The demo data reach every column group of the road's "ВСЕГО" row, the track
        # kinds and the sections.
        road = expected[(None, "ALL")]
        empty = [c for c in GROUPS if not road[c][0]]
        check(not empty, "%s: the demo data reach every column (not %s)" % (engine, empty))
        kinds = {k for _, k, _ in rows}
        check(any(isinstance(k, tuple) for k in kinds) and all(any(expected[(p, k)][125][0] for p in
                                                                   {r[0] for r in rows if r[0]}) for k in (0, 1, 2)),
              "%s: structures on every track kind and on a section" % engine)
        outside = [i for i in ids if st.extra[i]["spc"] not in set(MAIN + APPROACH + OTHERS)]
        check(outside, "%s: a structure on a track kind that no list names" % engine)

        # An empty list of other tracks reads as 0 (no structure has that code); a list
        # that is not integers refuses the build and changes nothing.
        await a.result("SetUserPrefString", "UXML_COMMON2_OTHERS", "")
        result = await run_job(a, "Сводная ведомость 2", reg.selection(ids))
        check_statement(st, ids, result, home, "%s, no other tracks" % engine, False, (MAIN, APPROACH, [0]))
        await a.result("SetUserPrefString", "UXML_COMMON2_OTHERS", "5, 14) OR (1 = 1")
        await a.result("RequestDocument", "Сводная ведомость 2", reg.selection(ids), 0)
        await wait_for_end(a)
        message = await a.result("ThreadResult")
        check(isinstance(message, str) and "UXML_COMMON2_OTHERS" in message,
              "%s: a list that is not integers is refused: %r" % (engine, message))
        await a.result("SetUserPrefString", "UXML_COMMON2_OTHERS", " 14 ,5")
        result = await run_job(a, "Сводная ведомость 2", reg.selection(ids))
        check_statement(st, ids, result, home, "%s, other tracks in another order" % engine, False)

        # One distance: its group, then the road's, equal to it.
        one = reg.structures[ids[0]]["pred"]
        one_ids = [i for i in ids if reg.structures[i]["pred"] == one]
        result = await run_job(a, "Сводная ведомость 2", reg.selection(one_ids))
        check_statement(st, one_ids, result, home, "%s, one distance" % engine, False)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statement leaves no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "summary2", scenario_on, "e2e summary statement 2")


if __name__ == "__main__":
    main()
